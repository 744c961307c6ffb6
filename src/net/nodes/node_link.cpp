/*
 * Keeps one node's outgoing packets in lines by priority and hands them to its socket. Enqueue
 * sends at once when nothing waits; otherwise the NodeQueue's sender thread empties the lines
 * through Flush. The count of waiting bytes decides when the peer's input is held or freed and
 * when the link is ended.
 */
#include "net/nodes/node_link.h"

#include "net/nodes/node_hooks.h"
#include "net/transport/ip_registry.h"
#include "net/transport/socket_manager.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr int kPacketsInFlush = 10;
// A packet's share of its bytes, its queue entry and the allocator's rounding, roughly.
constexpr size_t kWaitingPacketCost = 96;

size_t Waiting_Cost(const NetPacket& packet) { return packet.Bytes().size() + kWaitingPacketCost; }

}  // namespace

bool NodeLink::TakesBroadcasts(PacketClass packetClass) const {
  if (packetClass == PacketClass::ToServer) return !IsLocal();
  return IsLocal() && medium_ == Medium::Plain;
}

void NodeLink::Enqueue(const NetPacket& packet, NodeCode feeder) {
  if (packet.Bytes().size() + kFrameHeaderSize + Seal_Overhead >= WSocket::kBufferSize) {
    return PacketQueue::Get().PostEvent(IPR_Id_Of(code_), LinkEvent::SendOverflow);
  }
  // The socket is tried only when nothing waits, or this packet would overtake earlier ones.
  if (pending_ == 0 && Send(packet)) return;
  if (waitingBytes_ + Waiting_Cost(packet) > kLongestWait) {
    return EndStuck(fmt::format("more than {} MiB waited for it", kLongestWait >> 20));
  }
  if (feeder != 0 && feeder != code_) feeders_.insert(feeder);
  lines_[packet.GetPriority()].push_back(packet);
  ++pending_;
  waitingBytes_ += Waiting_Cost(packet);
  if (waitingBytes_ > kInputHeldAbove) HoldInput(true);
}

bool NodeLink::Flush() {
  for (int sent = 0; pending_ > 0; ++sent) {
    // With 25 packets waiting and room for all, two calls send ten each and return true; the third
    // sends five and returns false.
    if (sent == kPacketsInFlush) return true;
    // The map is sorted, so the lowest priority number goes first. Empty lines are erased to keep
    // begin() on a real packet.
    std::deque<NetPacket>& line = lines_.begin()->second;
    if (!Send(line.front())) return false;
    waitingBytes_ -= Waiting_Cost(line.front());
    line.pop_front();
    if (line.empty()) lines_.erase(lines_.begin());
    --pending_;
    if (waitingBytes_ < kInputFreedBelow) HoldInput(false);
  }
  feeders_.clear();
  // A blocked socket still has output of its own, so the close waits for a later Flush.
  if (closeWanted_ && !Socket_Is_Blocked(IPR_Id_Of(code_))) Close();
  return false;
}

// False when it must be tried again.
bool NodeLink::Send(const NetPacket& packet) {
  if (medium_ == Medium::Bridge) return true;
  // Only NoRoom keeps the packet for another try; after any other result it counts as gone.
  if (Socket_Send(IPR_Id_Of(code_), packet.Bytes()) == SendResult::NoRoom) return false;
  if (const auto& onBytesSent = Node_Hooks().onBytesSent) onBytesSent(packet.Bytes().size());
  if (Log_Wants(LogDetailFlags::Messages)) {
    Log_Append({LogItem::Bracketed("~Pkt To"), LogItem::Raw(Node_Code_Shown(code_)),
                LogItem::Bracketed("pend"), LogItem::Integer(static_cast<int64_t>(pending_)),
                LogItem::Outside(packet.Bytes())});
  }
  return true;
}

void NodeLink::HoldInput(bool held) {
  // A bridge returns before the exchange, so its flag stays false. The socket is told only when
  // the state changes.
  if (medium_ == Medium::Bridge || std::exchange(inputHeld_, held) == held) return;
  Socket_Hold_Input(IPR_Id_Of(code_), held);
}

// The socket layer tells the program, as it does when the peer stops reading for too long. The
// ending socket stays held; a link that takes the node over starts free.
void NodeLink::EndStuck(std::string_view why) {
  lines_.clear();
  pending_ = 0;
  waitingBytes_ = 0;
  inputHeld_ = false;
  feeders_.clear();
  if (medium_ == Medium::Bridge) return;
  Log_Error(fmt::format("{} ended: {}", Node_Code_Shown(code_), why));
  Socket_End_Stuck(IPR_Id_Of(code_));
}

void NodeLink::Close() {
  if (std::exchange(closing_, true)) return;
  if (medium_ == Medium::Bridge) {
    // A bridge has no socket to report its end, so the Closed entry is posted here.
    PacketQueue::Get().Post({EntryType::Closed, IPR_Id_Of(code_)});
  } else {
    Socket_Close_Node(IPR_Id_Of(code_));
  }
}

}  // namespace kiv
