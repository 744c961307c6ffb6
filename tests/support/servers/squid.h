// Debian's Squid on a free loopback port, for one test. Failures throw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/children.h"

namespace kiv::test {

class Squid {
 public:
  // Ntlm goes through the whole exchange but accepts any password.
  enum class Login { None, Basic, Digest, Ntlm };

  static constexpr const char* kUser = "operador";
  static constexpr const char* kPassword = "clave-del-proxy";

  // Returns when it accepts connections. It tunnels to any port and caches nothing.
  explicit Squid(Login login = Login::None);
  ~Squid();

  uint16_t Port() const { return port_; }

  // One line for each request that has ended: "method target status user".
  std::string AccessLog() const { return Read_File(folder_ / "access.log"); }

 private:
  std::string LoginRules(Login login) const;

  TempDirectory folder_;
  uint16_t port_ = Free_Port();
  std::optional<Child> process_;
};

}  // namespace kiv::test
