/*
 * Hands remote-file messages to the node network or the program's own queue, and holds the relay
 * block that new opens take over, cut to its first 2000 characters.
 */
#include "net/remote/remote_routes.h"

#include "net/nodes/network.h"

namespace kiv {
namespace {

constexpr size_t kLongestRelayBlock = 2000;

std::string lastRelayBlock;

}  // namespace

void RF_Set_Relay_Block(std::string_view block) {
  lastRelayBlock = block.substr(0, kLongestRelayBlock);
}

const std::string& RF_Relay_Block() { return lastRelayBlock; }

std::optional<NodeCode> RF_Send_Up(std::string_view body, std::string_view relayBlock) {
  // Without a server link the packet is still queued, but the request has no sender to accept
  // replies from.
  const std::optional<NodeCode> link = NodeQueue::Get().ServerLink();
  NodeQueue::Get().Broadcast(NetPacket::InitRouted({}, body, kDefaultPriority, relayBlock));
  return link;
}

void RF_Send_To(NodeCode node, std::string_view body) { NET_Send_Message({{&node, 1}, body}); }

void RF_Post_Local(std::string body) { NET_Post_Local_Alt(std::move(body)); }

}  // namespace kiv
