// The process's connection records. Any thread may call: readers get copies, and changes are made
// under the registry's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/transport/net_connection.h"

namespace kiv {

// The operands of "CONECTAR".
struct ConnectionRequest {
  std::string name;
  std::string type;
  std::string target;
  uint16_t port = 0;  // 0 for the type's default
  std::string mta_dir;
  std::string enlace;
  std::string win_conn;
  std::string via;
  ProxySettings proxy;
};

// Registers a connection, in place of any record with its code, and returns a copy.
NetConnection NET_New_Connection(const ConnectionRequest& request);

ConnectionId IPR_New_Id();

// Gives the connection its code. When the code has a record already, that record takes over the id.
void IPR_set_ip(NodeCode code, ConnectionId id);
void IPR_release_ip(ConnectionId id);
void IPR_Clear();

struct NodeLookup {
  enum class State { Identified, Waiting, Unknown };

  NodeCode code = 0;  // the id itself unless identified
  Medium medium = Medium::Plain;
  State state = State::Unknown;
};
NodeLookup IPR_Lookup_Id(ConnectionId id);

// A code that begins with '$' also finds the server.
std::optional<NetConnection> IPR_Find_Code(NodeCode code);
std::optional<NetConnection> NET_Find_Connection(std::string_view name);

// The code itself when it has no record.
ConnectionId IPR_Id_Of(NodeCode code);

// Changes a record, if it is there, and returns a copy. `change` must not call the registry.
std::optional<NetConnection> IPR_Update(ConnectionId id,
                                        const std::function<void(NetConnection&)>& change);

// Keeps the proxy credentials that worked.
void NET_Store_Proxy_Auth(ConnectionId id, const ProxySettings& proxy);

}  // namespace kiv
