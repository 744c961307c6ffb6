// A MariaDB server of its own on a free loopback port, for one test. Failures throw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/children.h"

namespace kiv::test {

class MariaDb {
 public:
  static constexpr const char* kUser = "operador";
  static constexpr const char* kPassword = "clave-de-la-base";
  static constexpr const char* kDatabase = "corvanedb";  // it does not exist at first

  // Returns when it accepts connections.
  MariaDb();

  uint16_t Port() const { return port_; }
  // Puts a "mysql.cnf" for this server into the folder.
  void WriteSettings(const fs::path& folder) const;

  // Through the mariadb client, in UTF-8: one text for each row, with tabs between its columns.
  std::vector<std::string> Query(const std::string& statements) const;

  // At once, as a crash would.
  void Stop() { process_.reset(); }

 private:
  Outcome RunClient(const std::string& statements) const;

  TempDirectory folder_;
  uint16_t port_ = Free_Port();
  std::optional<Child> process_;
};

}  // namespace kiv::test
