// The clients behind gateways, which are the nodes whose codes begin with '9'. Any thread may call.
#pragma once

#include <string_view>

#include "net/nodes/net_packet.h"

namespace kiv {

void Peer_Link_Register(NodeCode link);
void Peer_Link_Forget(NodeCode link);
void Peer_Clear();

// Every body from a registered gateway names a client, and is used up by that. False for any other
// link.
bool Peer_Identify(NodeCode link, std::string_view body);

// When the packet's body names a known client, fills in the client's data and makes the destination
// the gateway on which it was last seen.
void Peer_Route(NodeCode& destination, NetPacket& packet);

}  // namespace kiv
