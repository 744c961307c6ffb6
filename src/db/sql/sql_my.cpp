// SQLBase over the MySQL client library.
#include <memory>
#include <utility>

#include "db/isam/commit.h"
#include "db/sql/mysql_client.h"
#include "db/sql/mysql_config.h"
#include "db/sql/sql_base.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr LogDetailFlags kSqlTrace = LogDetailFlags::Statements;

// Holds the connection from construction to destruction. A null handle_ means there is none,
// whether the library, the settings or the server was lacking, and Execute and Quote test only
// that.
class SQLmy final : public SQLBase {
 public:
  SQLmy();
  ~SQLmy() override { Close(); }

  bool IsConfigured() const override { return config_.has_value(); }
  std::optional<SqlResult> Execute(std::string_view statement, std::string_view failure) override;
  std::string Quote(std::string_view text) const override;

 private:
  bool Connect();
  bool ConnectTo(const std::string& database);
  void Close();
  void TakeRows(std::vector<SqlRow>& rows);
  void ReportError(std::string_view message) const;

  const MySqlClient* client_ = Load_MySQL_Client();
  const std::optional<MySqlConfig> config_ = Read_MySql_Config();
  MYSQL* handle_ = nullptr;
};

SQLmy::SQLmy() {
  if (client_ == nullptr) {
    Trace(kSqlTrace, "libMySQL.dll(win) or libmysqlclient.so(linux) does not exist");
  } else if (config_ && !Connect()) {
    // A failed connect leaves a handle behind, kept so far for its error text. It has to go now,
    // or Execute would take it for a connection.
    Close();
  }
}

void SQLmy::Close() {
  if (handle_ != nullptr) client_->close(std::exchange(handle_, nullptr));
}

bool SQLmy::ConnectTo(const std::string& database) {
  Close();
  handle_ = client_->init(nullptr);
  if (handle_ == nullptr) return false;
  // Options take effect only between init and real_connect.
  client_->options(handle_, MYSQL_SET_CHARSET_NAME, "latin1");
  // With found rows, an update that changes nothing differs from one whose row is gone.
  return client_->real_connect(handle_, config_->host.c_str(), config_->user.c_str(),
                               config_->password.c_str(), database.c_str(), config_->port, nullptr,
                               CLIENT_FOUND_ROWS) != nullptr;
}

bool SQLmy::Connect() {
  Commit_Keyed_Files();
  bool connected = ConnectTo(config_->database);
  // The database may not exist yet, so a connection without one is tried, the database is created
  // and a new connection made to it. Each ConnectTo closes the handle before it.
  if (!connected && ConnectTo("")) {
    if (!Execute("CREATE DATABASE IF NOT EXISTS " + Quote_Name(config_->database),
                 "SQL command(create database ): ")) {
      // Execute has already reported this failure.
      return false;
    }
    connected = ConnectTo(config_->database);
  }
  if (!connected) {
    ReportError("SQL command(create connection): ");
    return false;
  }

  Trace(kSqlTrace, "MySQL - Created connection ");
  if (Log_Wants(kSqlTrace) && Log_Wants(LogDetailFlags::Details)) {
    // The password's place is left empty in the log.
    Log_Append({LogItem::Plain(
        fmt::format("TYPE = {} HOST = {} PORT = {} DATABASE = {} USER = {} PASSWORD = ",
                    config_->type != 0 ? "SERVER" : "EMBEDDED", config_->host,
                    static_cast<uint16_t>(config_->port), config_->database, config_->user))});
  }
  return true;
}

void SQLmy::ReportError(std::string_view message) const {
  if (handle_ != nullptr) Trace(kSqlTrace, "\n{} {}", message, client_->error(handle_));
}

std::optional<SqlResult> SQLmy::Execute(std::string_view statement, std::string_view failure) {
  // The failure is counted here too, so a caller that compares Failures() can tell an unasked
  // server from a missing row.
  if (handle_ == nullptr) {
    Trace(kSqlTrace, "MySQL has not been initialized");
    NoteFailure();
    return std::nullopt;
  }
  Commit_Keyed_Files();
  SqlResult result;
  bool failed = client_->real_query(handle_, statement.data(), statement.size()) != 0;
  if (!failed) {
    // Both numbers belong to the latest result, so they are read before the loop moves on to
    // further ones.
    result.matchedRows = client_->affected_rows(handle_);
    result.insertId = client_->insert_id(handle_);
  }
  // A stored procedure may answer several results, and one left unread would block the connection.
  for (bool more = !failed; more;) {
    TakeRows(result.rows);
    // TakeRows cannot tell a statement without rows from a failed read, so the error number is
    // asked first. next_result answers 0 for another result, -1 for no more and a positive number
    // for an error, which also discards the rows read so far.
    const int next = client_->error_number(handle_) != 0 ? 1 : client_->next_result(handle_);
    failed = next > 0;
    more = next == 0;
  }
  if (!failed) return result;
  // A failure text without braces, such as the one Connect passes, simply leaves the statement
  // out.
  ReportError(fmt::format(fmt::runtime(failure), statement));
  NoteFailure();
  return std::nullopt;
}

void SQLmy::TakeRows(std::vector<SqlRow>& rows) {
  // The result is freed on every way out; a null one is not passed to free_result.
  const std::unique_ptr<MYSQL_RES, decltype(client_->free_result)> result(
      client_->store_result(handle_), client_->free_result);
  if (!result) return;
  const size_t columns = client_->num_fields(result.get());
  while (const MYSQL_ROW values = client_->fetch_row(result.get())) {
    const unsigned long* lengths = client_->fetch_lengths(result.get());
    // The row starts with every column empty, so a NULL needs no further step.
    SqlRow& row = rows.emplace_back(columns);
    for (size_t column = 0; column < columns; ++column) {
      // The length is passed along because a value may contain zero bytes.
      if (values[column] != nullptr) row[column].emplace(values[column], lengths[column]);
    }
  }
}

std::string SQLmy::Quote(std::string_view text) const {
  if (handle_ == nullptr) return "NULL";  // the statement will not be sent
  // At worst every byte is escaped and a final zero is added, so 3 bytes need room for 7. The
  // resize then drops what was not used, the zero included.
  std::string escaped(2 * text.size() + 1, '\0');
  escaped.resize(client_->real_escape_string(handle_, escaped.data(), text.data(), text.size()));
  return '\'' + escaped + '\'';
}

std::unique_ptr<SQLmy> instance;

}  // namespace

SQLBase& Sql_Instance() {
  // A call after Release_Sql_Instance builds a new object, which reads the settings and tries to
  // connect once more.
  if (!instance) instance = std::make_unique<SQLmy>();
  return *instance;
}

void Release_Sql_Instance() { instance.reset(); }

int Sql_Command(std::string_view text) {
  const std::string_view statement = Trim_Right(text, " \r");
  // A text of a single character is refused like an empty one, without reaching the server.
  if (text.size() == 1 || statement.empty()) return 1;
  // Only the first word decides, in any case of letters: "  SELECT 1" is answered with 1 and not
  // run, as its rows would have nowhere to go.
  const std::string word = Lower_Copy(Copy_Until_Char(Skip_Char(statement, ' '), ' '));
  if (word == "select" || word == "show") return 1;
  return Sql_Instance().Execute(statement) ? 0 : 1;
}

std::string Quote_Name(std::string_view name) {
  std::string quoted = "`";
  // A back quote inside the name is doubled so that it does not end the name: a`b becomes `a``b`.
  for (const char character : name) quoted.append(character == '`' ? 2 : 1, character);
  return quoted + '`';
}

}  // namespace kiv
