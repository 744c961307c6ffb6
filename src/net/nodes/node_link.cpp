#include "net/nodes/node_link.h"

#include "net/nodes/node_hooks.h"
#include "net/transport/ip_registry.h"
#include "net/transport/socket_manager.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr int kPacketsInFlush = 10;

}  // namespace

bool NodeLink::TakesBroadcasts(PacketClass packetClass) const {
  if (packetClass == PacketClass::ToServer) return !IsLocal();
  return IsLocal() && medium_ == Medium::Plain;
}

void NodeLink::Enqueue(const NetPacket& packet) {
  if (packet.Bytes().size() + kFrameHeaderSize + Seal_Overhead >= WSocket::kBufferSize) {
    return PacketQueue::Get().PostEvent(IPR_Id_Of(code_), LinkEvent::SendOverflow);
  }
  if (pending_ == 0 && Send(packet)) return;
  lines_[packet.GetPriority()].push_back(packet);
  ++pending_;
}

bool NodeLink::Flush() {
  for (int sent = 0; pending_ > 0; ++sent) {
    if (sent == kPacketsInFlush) return true;
    std::deque<NetPacket>& line = lines_.begin()->second;
    if (!Send(line.front())) return false;
    line.pop_front();
    if (line.empty()) lines_.erase(lines_.begin());
    --pending_;
  }
  if (closeWanted_ && !Socket_Is_Blocked(IPR_Id_Of(code_))) Close();
  return false;
}

// False when it must be tried again.
bool NodeLink::Send(const NetPacket& packet) {
  if (medium_ == Medium::Bridge) return true;
  if (Socket_Send(IPR_Id_Of(code_), packet.Bytes()) == SendResult::NoRoom) return false;
  if (const auto& onBytesSent = Node_Hooks().onBytesSent) onBytesSent(packet.Bytes().size());
  if (Log_Wants(LogDetailFlags::Messages)) {
    Log_Append({LogItem::Bracketed("~Pkt To"), LogItem::Raw(Node_Code_Text(code_)),
                LogItem::Bracketed("pend"), LogItem::Integer(static_cast<int64_t>(pending_)),
                LogItem::Raw(packet.Bytes())});
  }
  return true;
}

void NodeLink::Close() {
  if (std::exchange(closing_, true)) return;
  if (medium_ == Medium::Bridge) {
    PacketQueue::Get().Post({EntryType::Closed, IPR_Id_Of(code_)});
  } else {
    Socket_Close_Node(IPR_Id_Of(code_));
  }
}

}  // namespace kiv
