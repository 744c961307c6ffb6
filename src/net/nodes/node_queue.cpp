#include "net/nodes/node_queue.h"

#include <algorithm>
#include <vector>

#include "net/nodes/node_hooks.h"
#include "net/nodes/peer_registry.h"
#include "net/transport/ip_registry.h"
#include "net/transport/socket_manager.h"
#include "platform/free_memory.h"

namespace kiv {
namespace {

constexpr std::chrono::seconds kDrainPatience{8};
// Freed at once, it is worth handing back to the system.
constexpr size_t kWorthGivingBack = size_t{4} << 20;

thread_local NodeCode thisThreadsFeeder = 0;

bool Is_Reached_Directly(NodeCode code) {
  return Node_Code_Char(code, 0) == ' ' || Is_Local_Node(code);
}

}  // namespace

// Never destroyed: a program may end while the thread runs.
NodeQueue& NodeQueue::Get() {
  static NodeQueue& queue = *new NodeQueue;
  return queue;
}

bool NodeQueue::Start(uint16_t networkFlags) {
  flags_ |= networkFlags;
  if (sender_.joinable()) return true;
  senderRuns_ = true;
  try {
    sender_ = std::thread(&NodeQueue::RunSender, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void NodeQueue::Stop() {
  flags_ = 0;
  if (!sender_.joinable()) return;
  std::unique_lock lock(senderMutex_);
  senderRuns_ = false;
  lock.unlock();
  senderWanted_.notify_one();
  sender_.join();
}

// --- The sender thread

void NodeQueue::WakeSender() {
  std::unique_lock lock(senderMutex_);
  mayFlush_ = true;
  lock.unlock();
  senderWanted_.notify_one();
}

void NodeQueue::RunSender() {
  for (bool more = false;;) {
    {
      std::unique_lock lock(senderMutex_);
      senderWanted_.wait(lock, [&] { return more || mayFlush_ || !senderRuns_; });
      if (!senderRuns_) return;
      mayFlush_ = false;
    }
    std::lock_guard lock(mutex_);
    more = false;
    bool holdsChanged = false;
    for (auto& [code, link] : links_) {
      const bool held = link.HeldFeeders() != nullptr;
      const size_t before = link.WaitingBytes();
      more |= link.Flush();
      waitingBytes_ -= before - link.WaitingBytes();
      holdsChanged |= held != (link.HeldFeeders() != nullptr);
    }
    if (holdsChanged) HoldFeeders();
    flushed_.notify_all();
  }
}

// --- Links

bool NodeQueue::HasLocalNodes() {
  std::lock_guard lock(mutex_);
  return std::ranges::any_of(links_, [](const auto& entry) { return entry.second.IsLocal(); });
}

std::optional<NodeCode> NodeQueue::ServerLink() {
  std::lock_guard lock(mutex_);
  const auto found =
      std::ranges::find_if(links_, [](const auto& entry) { return !entry.second.IsLocal(); });
  return found != links_.end() ? std::optional(found->first) : std::nullopt;
}

size_t NodeQueue::PendingCount() {
  std::lock_guard lock(mutex_);
  size_t count = 0;
  for (const auto& [code, link] : links_) count += link.PendingCount();
  return count;
}

// Only what waits for the links that hold nodes back counts: what waits for a peer that reads
// nothing of what it asked for is bounded by that link's own bound, and held clients must not pay
// for it.
bool NodeQueue::HasRoomForHeldInput() {
  std::lock_guard lock(mutex_);
  size_t holding = 0;
  for (const auto& [code, link] : links_) {
    const auto* feeders = link.HeldFeeders();
    if (feeders && !feeders->empty()) holding += link.WaitingBytes();
  }
  return holding < kHeldBurstCeiling;
}

bool NodeQueue::Add(NodeCode code, Medium medium) {
  std::unique_lock lock(mutex_);
  const auto isServer = [](const auto& entry) { return !entry.second.IsLocal(); };
  if (!Is_Local_Node(code) && std::ranges::any_of(links_, isServer)) return false;
  const bool added = links_.try_emplace(code, code, medium).second;
  // A connection that takes a held node over is held too.
  if (!added && heldFeeders_.contains(code)) Socket_Pause_Input(IPR_Id_Of(code), true);
  lock.unlock();
  if (!added) {
    WakeSender();  // a new connection has taken the node over, and has room
  } else if (Node_Hooks().onNodeAdded) {
    Node_Hooks().onNodeAdded(code);
  }
  return added;
}

bool NodeQueue::Remove(NodeCode code) {
  std::unique_lock lock(mutex_);
  const auto found = links_.find(code);
  if (found == links_.end()) return false;
  waitingBytes_ -= found->second.WaitingBytes();
  links_.erase(found);
  GiveBackWhenWorthIt();
  heldFeeders_.erase(code);
  for (auto& [other, link] : links_) link.ForgetFeeder(code);
  HoldFeeders();
  lock.unlock();
  if (Node_Hooks().onNodeRemoved) Node_Hooks().onNodeRemoved(code);
  return true;
}

bool NodeQueue::Disconnect(NodeCode code) {
  std::unique_lock lock(mutex_);
  const auto found = links_.find(code);
  if (found == links_.end()) return false;
  NodeLink& link = found->second;  // only this thread removes links
  link.CloseWhenDrained();
  WakeSender();
  flushed_.wait_for(lock, kDrainPatience, [&] { return link.IsClosing(); });
  link.Close();
  return true;
}

void NodeQueue::CloseAll() {
  std::vector<NodeCode> codes;
  std::unique_lock lock(mutex_);
  for (auto& [code, link] : links_) {
    link.CloseWhenDrained();
    codes.push_back(code);
  }
  lock.unlock();
  for (const NodeCode code : codes) {
    Disconnect(code);
    Remove(code);
  }
}

// --- Holding back what feeds a link that cannot keep up

NodeQueue::Feeding::Feeding(NodeCode feeder) : outer_(std::exchange(thisThreadsFeeder, feeder)) {}

NodeQueue::Feeding::~Feeding() { thisThreadsFeeder = outer_; }

void NodeQueue::Enqueue(NodeLink& link, const NetPacket& packet) {
  const bool held = link.HeldFeeders() != nullptr;
  const size_t before = link.WaitingBytes();
  link.Enqueue(packet, thisThreadsFeeder);
  Recount(link, before);
  if (waitingBytes_ > kServerLongestWait) EndLargest();
  if (held != (link.HeldFeeders() != nullptr)) return HoldFeeders();
  // One that begins to feed it while it is held.
  const NodeCode feeder = thisThreadsFeeder;
  const auto* feeders = link.HeldFeeders();
  if (feeders && feeders->contains(feeder) && heldFeeders_.insert(feeder).second) {
    Socket_Pause_Input(IPR_Id_Of(feeder), true);
  }
}

void NodeQueue::Recount(const NodeLink& link, size_t before) {
  waitingBytes_ = waitingBytes_ - before + link.WaitingBytes();
  mostSinceGivenBack_ = std::max(mostSinceGivenBack_, waitingBytes_);
  // A link's own bound drops all that waited for it at once.
  if (before >= link.WaitingBytes() + kWorthGivingBack) GiveBackWhenWorthIt();
}

// Only when links end or drop what waited: what leaves as peers take it is soon needed again.
void NodeQueue::GiveBackWhenWorthIt() {
  if (mostSinceGivenBack_ < waitingBytes_ + kWorthGivingBack) return;
  Give_Back_Free_Memory();
  mostSinceGivenBack_ = waitingBytes_;
}

void NodeQueue::EndLargest() {
  const auto largest = std::ranges::max_element(
      links_, {}, [](const auto& entry) { return entry.second.WaitingBytes(); });
  NodeLink& link = largest->second;
  const size_t before = link.WaitingBytes();
  link.EndStuck(fmt::format("the server held more than {} MiB for its links, the most for it",
                            kServerLongestWait >> 20));
  Recount(link, before);
  GiveBackWhenWorthIt();
  HoldFeeders();
}

// A held node's other receivers wait with it, until the link that holds it drains: its peer takes
// its output, or is dropped for taking none in the time that a link is given.
void NodeQueue::HoldFeeders() {
  std::unordered_set<NodeCode> held;
  for (const auto& [code, link] : links_) {
    if (const auto* feeders = link.HeldFeeders()) held.insert(feeders->begin(), feeders->end());
  }
  for (const NodeCode code : held) {
    if (!heldFeeders_.contains(code)) Socket_Pause_Input(IPR_Id_Of(code), true);
  }
  for (const NodeCode code : heldFeeders_) {
    if (!held.contains(code)) Socket_Pause_Input(IPR_Id_Of(code), false);
  }
  heldFeeders_ = std::move(held);
}

// --- Sending

std::unique_lock<std::mutex> NodeQueue::LockForSending() {
  if (const auto& beforeSending = Node_Hooks().beforeSending) beforeSending();
  return std::unique_lock(mutex_);
}

void NodeQueue::Send(const OutgoingMessage& message) {
  std::optional<NetPacket> plain;
  std::vector<NodeCode> routed;
  for (const NodeCode code : message.destinations) {
    if (IsRouting() && !Is_Reached_Directly(code)) {
      routed.push_back(code);
      continue;
    }
    if (!plain) plain = NetPacket::InitPlain(message.body, message.priority);
    SendTo(code, *plain);
  }

  if (message.sealing) {
    for (const NodeCode code : routed) {
      Broadcast(NetPacket::InitSealed(code, std::string(message.body), *message.sealing,
                                      message.priority, message.extension));
    }
  } else if (!routed.empty()) {
    Broadcast(NetPacket::InitRouted(routed, message.body, message.priority, message.extension));
  }
}

void NodeQueue::SendTo(NodeCode code, NetPacket packet) {
  if (Is_Peer_Code(code)) Peer_Route(code, packet);
  const auto lock = LockForSending();
  if (const auto found = links_.find(code); found != links_.end()) Enqueue(found->second, packet);
}

int NodeQueue::Broadcast(const NetPacket& packet) { return BroadcastExcept(packet, std::nullopt); }

void NodeQueue::BroadcastOthers(const NetPacket& packet, NodeCode leftOut) {
  if (packet.Class() == PacketClass::ToLocals) BroadcastExcept(packet, leftOut);
}

int NodeQueue::BroadcastExcept(const NetPacket& packet, std::optional<NodeCode> leftOut) {
  const auto takesIt = [&](const auto& entry) {
    return entry.first != leftOut && entry.second.TakesBroadcasts(packet.Class());
  };
  // Every write of a shared file comes here, and must not pay for a commit that nobody needs.
  if (std::lock_guard lock(mutex_); std::ranges::none_of(links_, takesIt)) return 0;

  const auto lock = LockForSending();
  int count = 0;
  for (auto& entry : links_) {
    if (!takesIt(entry)) continue;
    Enqueue(entry.second, packet);
    ++count;
  }
  return count;
}

void NodeQueue::SendToLocals(std::span<const NodeCode> codes, const NetPacket& packet) {
  if (packet.Class() != PacketClass::ToLocals) return;
  const auto lock = LockForSending();
  for (const NodeCode code : codes) {
    const auto found = links_.find(code);
    if (found != links_.end() && found->second.TakesBroadcasts(PacketClass::ToLocals)) {
      Enqueue(found->second, packet);
    }
  }
}

void NodeQueue::SendToOthers(std::span<const NodeCode> codes, const NetPacket& packet,
                             NodeCode leftOut) {
  std::vector<NodeCode> others(codes.begin(), codes.end());
  std::erase(others, leftOut);
  SendToLocals(others, packet);
}

}  // namespace kiv
