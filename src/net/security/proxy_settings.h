#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

// What a trace shows in place of a secret.
inline constexpr std::string_view kMaskedSecret = "********";

// An HTTP proxy and how to log in to it.
struct ProxySettings {
  std::string host;  // empty for none
  uint16_t port = 0;
  std::string scheme;  // to offer unasked; empty to wait for the proxy's choice
  std::string user;
  std::string password;
  std::string domain;
};

}  // namespace kiv
