#include "platform/settings_store.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <memory>

#include "platform/code_page.h"
#include "platform/file.h"

namespace kiv::settings {
namespace {

constexpr int kBusyLimitMs = 10'000;

// `path`, `parent` and `folded` are in upper case; `name` is as it was first written.
constexpr const char* kSchema = R"(
  CREATE TABLE IF NOT EXISTS keys (
    serial INTEGER PRIMARY KEY AUTOINCREMENT, path BLOB UNIQUE, parent BLOB, name BLOB);
  CREATE TABLE IF NOT EXISTS entries (
    serial INTEGER PRIMARY KEY AUTOINCREMENT, path BLOB, folded BLOB, name BLOB, type INTEGER,
    data BLOB, UNIQUE (path, folded));
)";

using Row = std::vector<std::string>;

// One transaction on a connection of its own. Without Commit() it changes nothing.
class Transaction {
 public:
  enum Access { Reading, Writing };

  explicit Transaction(Access access) {
    const fs::path path = Store_Path();
    if (access == Writing) {
      std::error_code ignored;
      fs::create_directories(path.parent_path(), ignored);
      // Applications keep private things here. An existing file is left unopened, since closing
      // it would drop the locks that other threads hold on it.
      File().Open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
    }
    sqlite3* database = nullptr;
    ok_ = sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    database_.reset(database);
    if (ok_) sqlite3_busy_timeout(database, kBusyLimitMs);
    if (access == Writing) {
      Execute("BEGIN IMMEDIATE");
      Execute(kSchema);
    }
  }

  std::vector<Row> Query(const char* sql, std::initializer_list<std::string_view> arguments) {
    sqlite3_stmt* prepared = nullptr;
    ok_ = ok_ && sqlite3_prepare_v2(database_.get(), sql, -1, &prepared, nullptr) == SQLITE_OK;
    if (!ok_) return {};
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owner(prepared,
                                                                           sqlite3_finalize);
    int position = 0;
    for (const std::string_view argument : arguments) {
      // A null pointer would bind NULL rather than an empty value.
      sqlite3_bind_blob64(prepared, ++position, argument.empty() ? "" : argument.data(),
                          argument.size(), SQLITE_STATIC);
    }
    std::vector<Row> rows;
    int status;
    while ((status = sqlite3_step(prepared)) == SQLITE_ROW) rows.push_back(Current_Row(prepared));
    ok_ = status == SQLITE_DONE;
    return rows;
  }

  bool Commit() { return Execute("COMMIT"); }

 private:
  static Row Current_Row(sqlite3_stmt* statement) {
    Row row;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
      row.emplace_back(bytes, bytes + sqlite3_column_bytes(statement, column));
    }
    return row;
  }

  bool Execute(const char* sql) {
    return ok_ = ok_ && sqlite3_exec(database_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> database_{nullptr, sqlite3_close};
  bool ok_ = false;
};

// Calls visit(path, parent, name) for the key and each of its ancestors, root first.
template <typename Visit>
std::string Walk_Key(std::string_view key, Visit visit) {
  std::string path;
  while (!key.empty()) {
    const std::string_view name = key.substr(0, key.find('\\'));
    key.remove_prefix(std::min(name.size() + 1, key.size()));
    if (name.empty()) continue;
    const std::string parent = path;
    path += Ansi_Upper(name) + '\\';
    visit(path, parent, name);
  }
  return path;
}

std::string Path_Of(std::string_view key) {
  return Walk_Key(key, [](auto&&...) {});
}

std::string Make_Key(Transaction& store, std::string_view key) {
  return Walk_Key(key, [&](std::string_view path, std::string_view parent, std::string_view name) {
    store.Query("INSERT OR IGNORE INTO keys (path, parent, name) VALUES (?, ?, ?)",
                {path, parent, name});
  });
}

Value Value_Of(const Row& row) {
  return {row[0], static_cast<Type>(std::strtoul(row[1].c_str(), nullptr, 10)), row[2]};
}

}  // namespace

fs::path Store_Path() { return Config_Directory() / "kiv" / "settings.db"; }

std::string User_Key(std::string_view path) { return fmt::format("{}\\{}", kCurrentUser, path); }

bool Create_Key(std::string_view key) {
  Transaction store(Transaction::Writing);
  return !Make_Key(store, key).empty() && store.Commit();
}

bool Write(std::string_view key, const Value& value) {
  Transaction store(Transaction::Writing);
  const std::string path = Make_Key(store, key);
  store.Query(
      "INSERT INTO entries (path, folded, name, type, data) VALUES (?, ?, ?, CAST(? AS INTEGER), ?)"
      " ON CONFLICT (path, folded) DO UPDATE SET type = excluded.type, data = excluded.data",
      {path, Ansi_Upper(value.name), value.name, std::to_string(static_cast<uint32_t>(value.type)),
       value.data});
  return !path.empty() && store.Commit();
}

bool Key_Exists(std::string_view key) {
  Transaction store(Transaction::Reading);
  return !store.Query("SELECT 1 FROM keys WHERE path = ?", {Path_Of(key)}).empty();
}

std::optional<Value> Read(std::string_view key, std::string_view name) {
  Transaction store(Transaction::Reading);
  const auto rows =
      store.Query("SELECT name, type, data FROM entries WHERE path = ? AND folded = ?",
                  {Path_Of(key), Ansi_Upper(name)});
  if (rows.empty()) return std::nullopt;
  return Value_Of(rows.front());
}

std::vector<Value> Values(std::string_view key) {
  Transaction store(Transaction::Reading);
  std::vector<Value> values;
  for (const Row& row : store.Query(
           "SELECT name, type, data FROM entries WHERE path = ? ORDER BY serial", {Path_Of(key)})) {
    values.push_back(Value_Of(row));
  }
  return values;
}

std::vector<std::string> Subkeys(std::string_view key) {
  Transaction store(Transaction::Reading);
  std::vector<std::string> names;
  for (const Row& row :
       store.Query("SELECT name FROM keys WHERE parent = ? ORDER BY serial", {Path_Of(key)})) {
    names.push_back(row.front());
  }
  return names;
}

bool Delete_Value(std::string_view key, std::string_view name) {
  Transaction store(Transaction::Writing);
  const auto deleted = store.Query("DELETE FROM entries WHERE path = ? AND folded = ? RETURNING 1",
                                   {Path_Of(key), Ansi_Upper(name)});
  return !deleted.empty() && store.Commit();
}

bool Delete_Tree(std::string_view key) {
  const std::string path = Path_Of(key);
  if (path.empty()) return false;
  Transaction store(Transaction::Writing);
  store.Query("DELETE FROM entries WHERE substr(path, 1, length(?1)) = ?1", {path});
  const auto deleted =
      store.Query("DELETE FROM keys WHERE substr(path, 1, length(?1)) = ?1 RETURNING 1", {path});
  return !deleted.empty() && store.Commit();
}

}  // namespace kiv::settings
