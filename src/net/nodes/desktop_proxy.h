#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

struct HostAndPort {
  std::string host;
  uint16_t port = 0;

  // Splits at the first ':'; without one the port is 0.
  static HostAndPort Parse(std::string_view text);
};

// The first HTTP proxy that the environment, the desktop's settings or their script name for the
// target. It may wait for the network.
std::optional<HostAndPort> Find_Desktop_Proxy(std::string_view host, uint16_t port);

}  // namespace kiv
