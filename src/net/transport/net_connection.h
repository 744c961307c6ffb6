// What a program knows of how to reach one node.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/security/proxy_settings.h"
#include "net/transport/node_code.h"

namespace kiv {

// The socket layer's name for a connection; 0 is none.
using ConnectionId = uint32_t;

enum class Medium : uint32_t {
  Plain = 0,       // frames
  Peer = 1,        // frames from a gateway
  RawRecords = 3,  // records of one fixed length
  Bridge = 5,      // no transport at all
  RawStream = 9,
  Http = 16,
  Https = 256,
};

constexpr bool Is_Raw(Medium medium) {
  return medium == Medium::RawRecords || medium == Medium::RawStream;
}

enum class LinkSecurity { None = 0, Tls = 1, Sealed = 2 };

struct ConnectionType {
  std::string_view name;
  Medium medium = Medium::Plain;
  LinkSecurity security = LinkSecurity::Tls;
  bool compressed = true;
  bool transferAgent = false;  // served by an HTTP(S) agent and not by a link
};

// Case does not matter; an unknown name gives the default type.
ConnectionType Find_Connection_Type(std::string_view name);

enum class Via { NoneLeft = 0, Direct = 1, BrowserProxy = 2, ExplicitProxy = 3 };

// "", "DC", "IE" or "PX"
std::string_view Via_Name(Via via);

struct NetConnection {
  NodeCode code = 0;  // 0 until an incoming connection has identified itself
  ConnectionId id = 0;
  ConnectionType type;
  std::string name;
  std::string target;  // as the program gave it
  uint32_t address = 0;
  uint16_t port = 0;
  std::string mta_dir;
  std::string enlace;
  std::string win_conn;  // dial-up entry
  Via via = Via::Direct;
  Via firstVia = Via::Direct;
  ProxySettings proxy;

  // The name that the server's certificate must bear: the target without its '@'.
  std::string Host() const;
};

bool NET_Proxy_In_Use(const NetConnection& connection);
// An upload needs no empty request to learn the proxy's challenge first: libcurl answers it within
// the request that carries the body.
bool NET_Proxy_Needs_Auth(const NetConnection& connection);

}  // namespace kiv
