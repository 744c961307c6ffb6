// The connection settings of "mysql.cnf" (docs/sql-tables.md).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv {

struct MySqlConfig {
  int type = 1;  // 0 is traced as "EMBEDDED", any other as "SERVER"
  std::string host{};
  std::string user{};
  std::string password{};
  std::string database = "corvanedb";
  int port = 0;
};

MySqlConfig Parse_MySql_Config(std::string_view text);

// Nothing when there is no such file.
std::optional<MySqlConfig> Read_MySql_Config();

}  // namespace kiv
