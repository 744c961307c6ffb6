// The packets that wait to go to one node.
#pragma once

#include <deque>
#include <map>
#include <unordered_set>

#include "net/nodes/net_packet.h"
#include "net/transport/net_connection.h"

namespace kiv {

// Has no lock: the NodeQueue's covers it.
//
// What waits for one link is bounded. Past kInputHeldAbove the link reads its peer only a little
// at a time, whenever the peer takes nothing (see WSocket::HoldInput), until what waits falls below
// kInputFreedBelow, so a peer that sends and never reads stops itself; past kLongestWait, which a
// program that goes on sending by itself reaches, and so may a peer that takes a little very often
// but less than it is answered, the link is ended as one whose peer does not take its output, and
// what waited is dropped.
//
// What other nodes send it counts too: while a live node's queue is over kInputHeldAbove, the nodes
// whose messages wait in it are not read, but for the bursts that keep their own output moving
// (see NodeQueue), so that TCP slows them down to its pace and nothing is lost; they are read again
// once it falls below kInputFreedBelow.
class NodeLink {
 public:
  // In bytes of packets, each counted with what keeping it costs.
  static constexpr size_t kInputHeldAbove = size_t{1} << 20;
  static constexpr size_t kInputFreedBelow = size_t{256} << 10;
  static constexpr size_t kLongestWait = size_t{64} << 20;

  NodeLink(NodeCode code, Medium medium) : code_(code), medium_(medium) {}
  NodeLink(const NodeLink&) = delete;
  NodeLink& operator=(const NodeLink&) = delete;

  bool IsLocal() const { return Is_Local_Node(code_); }
  bool TakesBroadcasts(PacketClass packetClass) const;
  size_t PendingCount() const { return pending_; }
  size_t WaitingBytes() const { return waitingBytes_; }
  bool IsClosing() const { return closing_; }

  // Hands the packet to the socket at once when nothing is ahead of it. Otherwise it waits behind
  // those of its own and better priorities. One too long for any frame is reported and dropped.
  // `feeder` is the node whose message was being handled when it was sent, 0 for none.
  void Enqueue(const NetPacket& packet, NodeCode feeder = 0);

  // The nodes whose messages wait in it, while it holds them back.
  const std::unordered_set<NodeCode>* HeldFeeders() const {
    return inputHeld_ ? &feeders_ : nullptr;
  }
  void ForgetFeeder(NodeCode feeder) { feeders_.erase(feeder); }

  // Hands over a few packets, so that no link starves the others. False when there is nothing to do
  // until the socket has room again.
  bool Flush();

  // The link closes when all that waits has left.
  void CloseWhenDrained() { closeWanted_ = true; }
  void Close();
  // Drops what waits, as one whose peer does not take its output.
  void EndStuck(std::string_view why);

 private:
  bool Send(const NetPacket& packet);
  void HoldInput(bool held);

  NodeCode code_;
  Medium medium_;
  std::map<Priority, std::deque<NetPacket>> lines_;  // none is empty
  size_t pending_ = 0;
  size_t waitingBytes_ = 0;
  std::unordered_set<NodeCode> feeders_;  // since it was last empty
  bool inputHeld_ = false;
  bool closeWanted_ = false;
  bool closing_ = false;
};

}  // namespace kiv
