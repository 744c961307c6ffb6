// The process's one connection to an SQL server. Interpreter thread only.
//
// A failure is written to the trace log (letter I) and answered. Without a connection everything
// fails; it is made once, and not made again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

using SqlRow = std::vector<std::optional<std::string>>;  // nothing for NULL

struct SqlResult {
  std::vector<SqlRow> rows{};
  uint64_t matchedRows = 0;
  uint64_t insertId = 0;
};

// How the trace log introduces a failed statement: the statement takes the place of the braces, and
// the server's error text follows.
inline constexpr std::string_view kSqlCommandFailed = "SQL command: {}, Error:";
inline constexpr std::string_view kSqlReadRecordFailed = "SQL Read Rec: {}, Error: ";
inline constexpr std::string_view kSqlReadMemoryFailed = "SQL Read Memory: {}, Error: ";
inline constexpr std::string_view kSqlCountFailed = "SQL command(count rec): {},  Error:";
inline constexpr std::string_view kSqlMaxFailed = "SQL command(max query): {}  Error:";

class SQLBase {
 public:
  virtual ~SQLBase() = default;

  // Whether a settings file names a server, reachable or not.
  virtual bool IsConfigured() const = 0;
  virtual std::optional<SqlResult> Execute(std::string_view statement,
                                           std::string_view failure = kSqlCommandFailed) = 0;
  // The bytes as a string literal.
  virtual std::string Quote(std::string_view text) const = 0;

  // How many statements have failed so far. A read that finds no row tells by it whether there was
  // none, or the server could not be asked.
  uint64_t Failures() const { return failures_; }

 protected:
  void NoteFailure() { ++failures_; }

 private:
  uint64_t failures_ = 0;
};

// Connects at the first call.
SQLBase& Sql_Instance();
void Release_Sql_Instance();

// The built-in "SQL": runs the text as it is, unless it is a query. 0 done, 1 not.
int Sql_Command(std::string_view text);

// A table, column or database name in back quotes.
std::string Quote_Name(std::string_view name);

}  // namespace kiv
