// Debian's CUPS scheduler on a free loopback port, for one test. Failures throw.
#pragma once

#include <optional>

#include "support/children.h"

namespace kiv::test {

class CupsServer {
 public:
  // A raw queue that is stopped, so that it keeps every document as it arrived.
  static constexpr const char* kQueue = "mesa";

  // Returns when it accepts connections.
  CupsServer();

  // The setting that makes a child process use it: "CUPS_SERVER=...".
  std::string Setting() const;
  // Of the jobs so far, in order.
  std::vector<std::string> Documents() const;

 private:
  TempDirectory folder_;
  uint16_t port_ = Free_Port();
  std::optional<Child> process_;
};

}  // namespace kiv::test
