// The links to the connected nodes, and the thread that sends what their sockets could not take at
// once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "net/nodes/net_packet.h"
#include "net/nodes/node_link.h"

namespace kiv {

// Bits of a program's network flags.
inline constexpr uint16_t kNetworkRouting = 0x4;  // through a server; also accepts links
inline constexpr uint16_t kNetworkServer = 0x8;   // with the other: serves local nodes

struct OutgoingMessage {
  std::span<const NodeCode> destinations;
  std::string_view body;
  Priority priority = 0;
  // These two apply to routed packets only.
  std::string_view extension;
  std::optional<Sealing> sealing;
};

// Any thread may send; links are added, removed and closed on the program's thread. A packet for a
// node without a link is dropped silently.
//
// What waits for all links together is bounded too, counted as NodeLink counts it: past
// kServerLongestWait, the link for which most waits is ended as one whose peer does not take its
// output, and its memory is given back to the system.
//
// The nodes that it reads no more of, while a link that their messages wait for holds them back,
// are still read in bursts that keep their own output moving (see WSocket::GrantBurst), but only
// while what waits for the links that hold nodes back is under kHeldBurstCeiling together: so what
// the bursts add is bounded however many nodes are held, and a receiver that goes on reading is not
// ended for it.
class NodeQueue {
 public:
  static constexpr size_t kServerLongestWait = size_t{128} << 20;
  static constexpr size_t kHeldBurstCeiling = size_t{16} << 20;

  // The process's queue.
  static NodeQueue& Get();

  // False when the thread cannot start.
  bool Start(uint16_t networkFlags);
  // Gives each link up to eight seconds to drain, then closes and removes it.
  void CloseAll();
  void Stop();

  bool IsRouting() const { return (flags_ & kNetworkRouting) != 0; }
  bool IsServer() const { return IsRouting() && (flags_ & kNetworkServer) != 0; }
  bool HasLocalNodes();
  // The link that takes what goes up to the server; there is at most one.
  std::optional<NodeCode> ServerLink();
  size_t PendingCount();
  // Whether the nodes held back may be read in a burst now.
  bool HasRoomForHeldInput();

  // False when the code has a link already, or is a server's and there is a server link.
  bool Add(NodeCode code, Medium medium);
  bool Remove(NodeCode code);
  // Waits up to eight seconds for the link to drain, and closes it. False when there is none.
  bool Disconnect(NodeCode code);

  // With routing, only local nodes are reached directly and the rest through the server link.
  void Send(const OutgoingMessage& message);
  void SendTo(NodeCode code, NetPacket packet);

  // To every link of the packet's class; answers how many.
  int Broadcast(const NetPacket& packet);
  // These take only packets for local nodes, and only links that a broadcast would take.
  void BroadcastOthers(const NetPacket& packet, NodeCode leftOut);
  void SendToLocals(std::span<const NodeCode> codes, const NetPacket& packet);
  void SendToOthers(std::span<const NodeCode> codes, const NetPacket& packet, NodeCode leftOut);

  // A socket has room again.
  void WakeSender();

  // While it lives, what this thread sends counts as fed by the node whose message it handles.
  class Feeding {
   public:
    explicit Feeding(NodeCode feeder);
    ~Feeding();
    Feeding(const Feeding&) = delete;
    Feeding& operator=(const Feeding&) = delete;

   private:
    NodeCode outer_;
  };

 private:
  int BroadcastExcept(const NetPacket& packet, std::optional<NodeCode> leftOut);
  std::unique_lock<std::mutex> LockForSending();
  void RunSender();

  // Each of these runs under the lock.
  void Enqueue(NodeLink& link, const NetPacket& packet);
  // After a link's own work, which changed what waits for it from `before`.
  void Recount(const NodeLink& link, size_t before);
  void EndLargest();
  // After a link is ended or removed.
  void GiveBackWhenWorthIt();
  // Reads no more from the nodes whose messages wait for a link that holds them back, and again
  // from the others.
  void HoldFeeders();

  std::atomic<uint16_t> flags_ = 0;

  std::mutex mutex_;
  std::unordered_map<NodeCode, NodeLink> links_;
  std::unordered_set<NodeCode> heldFeeders_;
  size_t waitingBytes_ = 0;  // of all links
  size_t mostSinceGivenBack_ = 0;
  std::condition_variable flushed_;

  std::mutex senderMutex_;
  std::condition_variable senderWanted_;
  bool mayFlush_ = false;
  bool senderRuns_ = false;
  std::thread sender_;
};

}  // namespace kiv
