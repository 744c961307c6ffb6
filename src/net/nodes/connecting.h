// Opening and closing the connections of the IP registry, and the ways that are tried in turn.
#pragma once

#include <optional>
#include <string_view>

#include "net/nodes/net_result.h"
#include "net/transport/net_connection.h"

namespace kiv {

// Begins to connect a registered connection, or starts its transfer agent. How a link's attempt
// ends is told by an event. After a failure the record is released, at once or by that event.
RuntimeError NET_Connect(const NetConnection& connection);

// Drains and closes the node's link. Without one it gives up any attempt, and fails.
NetResult NET_Disconnect(NodeCode code);

// Looks up the desktop's proxy and dials, as the connection's way asks. It may take a while. The
// registered record is changed too. Any thread may call.
void Pre_Connection_Process(NetConnection& connection);

// Moves the record on to its next way; nothing when none is left.
std::optional<NetConnection> NET_Medium_Change(ConnectionId id);

// Connection tracing: trace letter N, or switched on by failures that repeat.
bool Connection_Tracing_Is_On();
void Force_Connection_Tracing(bool on);

}  // namespace kiv
