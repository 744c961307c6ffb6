#include "net/nodes/desktop_proxy.h"

#include <fmt/format.h>
#include <proxy.h>

#include <charconv>
#include <memory>

#include "qz/base/text.h"

namespace kiv {

HostAndPort HostAndPort::Parse(std::string_view text) {
  HostAndPort parsed{std::string(Copy_Until_Char(text, ':'))};
  const std::string_view digits = Skip_Chars_In(text.substr(parsed.host.size()), ": ");
  std::from_chars(digits.data(), digits.data() + digits.size(), parsed.port);
  return parsed;
}

std::optional<HostAndPort> Find_Desktop_Proxy(std::string_view host, uint16_t port) {
  constexpr std::string_view kHttp = "http://";
  constexpr uint16_t kDefaultHttpPort = 80;

  const std::unique_ptr<pxProxyFactory, decltype(&px_proxy_factory_free)> factory(
      px_proxy_factory_new(), px_proxy_factory_free);
  if (!factory) return std::nullopt;
  const std::string target = fmt::format("{}{}:{}/", kHttp, host, port);
  const std::unique_ptr<char*, decltype(&px_proxy_factory_free_proxies)> proxies(
      px_proxy_factory_get_proxies(factory.get(), target.c_str()), px_proxy_factory_free_proxies);

  for (char** entry = proxies.get(); entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view address = *entry;
    if (!address.starts_with(kHttp)) continue;
    address.remove_prefix(kHttp.size());
    address.remove_prefix(address.rfind('@') + 1);  // a login, if there is one
    HostAndPort proxy = HostAndPort::Parse(Copy_Until_Char(address, '/'));
    if (proxy.port == 0) proxy.port = kDefaultHttpPort;
    return proxy;
  }
  return std::nullopt;
}

}  // namespace kiv
