/*
 * Starts a mariadbd on a bare data folder and talks to it through the command-line client. The
 * constructor returns once a trial statement succeeds, and otherwise throws with the server's
 * errors. RunClient carries the statements: the start check uses it bare, while Query first
 * creates and selects the database.
 */
#include "support/servers/mariadb.h"

#include <fmt/format.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

namespace kiv::test {

// Making the system tables takes seconds, so the server runs without them and checks no password.
MariaDb::MariaDb() {
  fs::create_directories(folder_ / "data/mysql");
  // The flush and sync settings trade durability across a power cut for speed.
  const std::vector<std::string> settings = {"--no-defaults",
                                             "--datadir=" + (folder_ / "data").string(),
                                             "--tmpdir=" + folder_.Path().string(),
                                             "--innodb-log-file-size=8M",
                                             "--innodb-flush-log-at-trx-commit=0",
                                             "--innodb-use-native-aio=0",
                                             "--debug-no-sync"};
  Command server{.program = "/usr/sbin/mariadbd", .arguments = settings};
  server.arguments.insert(server.arguments.end(),
                          {"--socket=" + (folder_ / "socket").string(), "--bind-address=127.0.0.1",
                           fmt::format("--port={}", port_), "--skip-grant-tables",
                           "--skip-name-resolve", "--character-set-server=utf8mb4"});
  // mariadbd refuses to run as root unless this option says so.
  if (geteuid() == 0) server.arguments.emplace_back("--user=root");
  process_.emplace(std::move(server));

  // An open port does not yet mean that statements work, so one must succeed too. The port is
  // asked first, which spares starting a client in vain.
  const auto answers = [&] { return Is_Listening(port_) && RunClient("DO 1").exitCode == 0; };
  // The wait also ends when the process exits, hence the second call of answers().
  if (!Wait_Until([&] { return !process_->Handle().IsRunning() || answers(); }) || !answers())
    throw std::runtime_error("MariaDB did not start: " + process_->Errors());
}

void MariaDb::WriteSettings(const fs::path& folder) const {
  Write_File(folder / "mysql.cnf", fmt::format("host=127.0.0.1\nport={}\nuser={}\npassword={}\n",
                                               port_, kUser, kPassword));
}

Outcome MariaDb::RunClient(const std::string& statements) const {
  return Run_Command(
      {.program = "mariadb",
       .arguments = {"--no-defaults", "--host=127.0.0.1", fmt::format("--port={}", port_),
                     "--batch", "--raw", "--skip-column-names", "--default-character-set=utf8mb4",
                     "--execute=" + statements}});
}

std::vector<std::string> MariaDb::Query(const std::string& statements) const {
  const Outcome outcome = RunClient(
      fmt::format("CREATE DATABASE IF NOT EXISTS {0}; USE {0}; {1}", kDatabase, statements));
  if (outcome.exitCode != 0) throw std::runtime_error(outcome.errors);
  std::vector<std::string> rows;
  std::istringstream lines(outcome.output);
  // With --raw a line break inside a value is not escaped, so such a row comes back as two texts.
  for (std::string row; std::getline(lines, row);) rows.push_back(row);
  return rows;
}

}  // namespace kiv::test
