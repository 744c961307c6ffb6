// A thin owner of one SQLite database and its prepared statements.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "db/isam/code.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kiv::isam {

// Thrown by everything below. It never leaves the engine: the calls turn it into their answer.
struct Failure {
  Code code;
};

// This thread's. What the system said of the last failure of the disk, in English, such as "No
// space left on device" or "attempt to write a readonly database": IoFailed stands for them all.
// Empty when it said nothing. Taking it clears it.
std::string Take_Failure_Reason();
// For failures met outside SQLite, by the system's number.
void Note_Failure_Reason(int errorNumber);
void Clear_Failure_Reason();

// One run of a prepared statement.
class Query {
 public:
  explicit Query(sqlite3_stmt* statement) : statement_(statement) {}
  Query(Query&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}
  Query& operator=(Query&&) = delete;
  ~Query();

  // Gives the parameters in order. Bytes are not copied: they must outlive the query.
  template <typename... Values>
  Query& With(const Values&... values) {
    int parameter = 0;
    (Bind(++parameter, values), ...);
    return *this;
  }

  // False when there is no further row.
  bool Step();

  bool IsNull(int column) const;
  int64_t Integer(int column) const;
  std::string_view Bytes(int column) const;  // valid until the next step

 private:
  void Bind(int parameter, int64_t value);
  void Bind(int parameter, std::string_view bytes);

  sqlite3_stmt* statement_;
};

class Database {
 public:
  enum class IfMissing { Fail, Create };

  Database(const std::filesystem::path& path, IfMissing ifMissing);
  Database(Database&&) noexcept = default;
  // The statements go before the connection that they were prepared on.
  Database& operator=(Database&& other) noexcept {
    statements_.clear();
    database_ = std::move(other.database_);
    statements_ = std::move(other.statements_);
    return *this;
  }

  // Runs statements that need no parameters and are not worth keeping.
  void Execute(const char* sql);

  // `sql` must be a constant: the prepared statement is kept under its address.
  Query Prepare(const char* sql);

  // Runs a kept statement to its end; true when it changed a row.
  template <typename... Values>
  bool Change(const char* sql, const Values&... values) {
    Prepare(sql).With(values...).Step();
    return ChangedRows();
  }

  void RollBack() noexcept;
  // False once SQLite has rolled the transaction back by itself, as it does after some failures.
  bool IsInTransaction() const noexcept;

  // Asks the data file's layer (page_sums.h).
  void Control(int operation, void* argument);

  // True when the path that it was opened by names another file now, as after a rebuild that put a
  // fresh data file in place of this one: whatever is written through it is read by nobody.
  bool HasMoved();

  // The data file's own count of the transactions committed to it, as its header holds it.
  uint32_t ChangeCounter();

 private:
  struct Release {
    void operator()(sqlite3* database) const;
    void operator()(sqlite3_stmt* statement) const;
  };

  bool ChangedRows() const;

  std::unique_ptr<sqlite3, Release> database_;
  std::unordered_map<const char*, std::unique_ptr<sqlite3_stmt, Release>> statements_;
};

}  // namespace kiv::isam
