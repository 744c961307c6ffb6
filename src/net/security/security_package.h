// The NTLM and Negotiate exchanges with a proxy, through GSSAPI.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/security/proxy_settings.h"

namespace kiv {

// One exchange, which is bound to one TCP connection.
class SecurityPackage {
 public:
  // Whether the scheme is one of the two, and this machine has a mechanism for it.
  static bool IsInstalled(std::string_view scheme);

  // Without a user or password, the logged-on user's credentials are used. The user's name may
  // begin with a domain and '\' or '/'.
  explicit SecurityPackage(const ProxySettings& login);
  ~SecurityPackage();

  // The next token; the first call has no challenge. Nothing on failure.
  std::optional<std::string> Answer(std::string_view challenge);

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

}  // namespace kiv
