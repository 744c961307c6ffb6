// Debian's nginx on a free loopback port, for one test. It serves a folder and takes PUT. Failures
// throw.
#pragma once

#include <optional>

#include "support/children.h"
#include "support/servers/certificate_authority.h"

namespace kiv::test {

class Nginx {
 public:
  // With a certificate it speaks HTTPS. `rules` go into its server block.
  explicit Nginx(const std::optional<IssuedCertificate>& certificate = {},
                 std::string_view rules = {});

  uint16_t Port() const { return port_; }
  fs::path operator/(const fs::path& name) const { return folder_ / "root" / name; }

  // One line for each request that has ended: "method path status range user".
  std::string AccessLog() const { return Read_File(folder_ / "access.log"); }

 private:
  TempDirectory folder_;
  uint16_t port_ = Free_Port();
  std::optional<Child> process_;
};

}  // namespace kiv::test
