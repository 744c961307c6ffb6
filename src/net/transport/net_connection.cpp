#include "net/transport/net_connection.h"

#include "qz/base/text_compare.h"

namespace kiv {
namespace {

constexpr ConnectionType kConnectionTypes[] = {
    {"HTTP", Medium::Http, LinkSecurity::None, false, true},
    {"HTTPS", Medium::Https, LinkSecurity::Tls, false, true},
    {"FREE", Medium::RawRecords, LinkSecurity::None, false},
    {"BRIDGE", Medium::Bridge, LinkSecurity::None, false},
    {"SIF", Medium::RawStream, LinkSecurity::None, false},
    {"NOCRYPT", Medium::Plain, LinkSecurity::None, false},
    {"IDEA", Medium::Plain, LinkSecurity::Sealed, true},
    {"COMPRESS", Medium::Plain, LinkSecurity::None, true},
};

}  // namespace

ConnectionType Find_Connection_Type(std::string_view name) {
  for (const ConnectionType& type : kConnectionTypes) {
    if (Equal_No_Case(type.name, name)) return type;
  }
  return {};
}

std::string_view Via_Name(Via via) {
  switch (via) {
    case Via::Direct: return "DC";
    case Via::BrowserProxy: return "IE";
    case Via::ExplicitProxy: return "PX";
    case Via::NoneLeft: break;
  }
  return "";
}

std::string NetConnection::Host() const {
  return target.starts_with('@') ? target.substr(1) : Dotted_Address(address);
}

bool NET_Proxy_In_Use(const NetConnection& connection) {
  return (connection.via == Via::BrowserProxy || connection.via == Via::ExplicitProxy) &&
         !connection.proxy.host.empty();
}

bool NET_Proxy_Needs_Auth(const NetConnection& connection) {
  return NET_Proxy_In_Use(connection) && !connection.proxy.scheme.empty();
}

}  // namespace kiv
