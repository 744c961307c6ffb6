// What the node layer needs from the services built on it. Each fills in its own members before the
// network starts. Where one is empty nobody is there to be told, and what needs an answer fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "net/transport/net_connection.h"
#include "qz/base/runtime_error.h"

namespace kiv {

struct NodeHooks {
  // --- Table replication; on the program's thread, with no lock held.
  std::function<void(NodeCode)> onNodeAdded;
  std::function<void(NodeCode)> onNodeRemoved;

  // --- Transfers
  // Mta_Start_Agent, for a connection of type HTTP or HTTPS.
  std::function<RuntimeError(const NetConnection&)> startAgent;
  // For each packet that a socket took. On any thread, and it must not send.
  std::function<void(size_t bytes)> onBytesSent;
  // The link to that node has closed: what was arriving over it will not come. On the program's
  // thread.
  std::function<void(NodeCode)> onLinkClosed;
  // The links are closed and the network is about to stop.
  std::function<void()> stopTransferQueue;

  // --- Pages for browsers: the clients behind gateways are forgotten. On the program's thread.
  std::function<void()> onPeersCleared;

  // --- Record files: whatever was written must be safe before a peer hears of it. On any thread.
  std::function<void()> beforeSending;
};

NodeHooks& Node_Hooks();

}  // namespace kiv
