// The packets that wait to go to one node.
#pragma once

#include <deque>
#include <map>

#include "net/nodes/net_packet.h"
#include "net/transport/net_connection.h"

namespace kiv {

// Has no lock: the NodeQueue's covers it.
class NodeLink {
 public:
  NodeLink(NodeCode code, Medium medium) : code_(code), medium_(medium) {}

  bool IsLocal() const { return Is_Local_Node(code_); }
  bool TakesBroadcasts(PacketClass packetClass) const;
  size_t PendingCount() const { return pending_; }
  bool IsClosing() const { return closing_; }

  // Hands the packet to the socket at once when nothing is ahead of it. Otherwise it waits behind
  // those of its own and better priorities. One too long for any frame is reported and dropped.
  void Enqueue(const NetPacket& packet);

  // Hands over a few packets, so that no link starves the others. False when there is nothing to do
  // until the socket has room again.
  bool Flush();

  // The link closes when all that waits has left.
  void CloseWhenDrained() { closeWanted_ = true; }
  void Close();

 private:
  bool Send(const NetPacket& packet);

  NodeCode code_;
  Medium medium_;
  std::map<Priority, std::deque<NetPacket>> lines_;  // none is empty
  size_t pending_ = 0;
  bool closeWanted_ = false;
  bool closing_ = false;
};

}  // namespace kiv
