#include "db/isam/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "db/isam/page_sums.h"
#include "platform/disk.h"

namespace kiv::isam {
namespace {

// Otherwise every allocation takes a process-wide lock. It must be said before SQLite's first use.
[[maybe_unused]] const int kMemoryStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

thread_local std::string failureReason;

// The system's own number says most; without one, SQLite's text for the status.
void Note_Reason(int status, sqlite3* database) {
  int errorNumber = database != nullptr ? sqlite3_system_errno(database) : 0;
  // That of its second try at a file that it could not make, for reading (Can_Be_Made).
  if (errorNumber == ENOENT) errorNumber = 0;
  const char* text = errorNumber != 0 ? strerrordesc_np(errorNumber) : nullptr;
  failureReason = text != nullptr ? text : sqlite3_errstr(status);
}

// Why no new file can be made beside the database, as its journal could not be: SQLite tries a
// journal that it cannot make once more for reading and keeps only that the file is not there. A
// name of this process's own, made and removed at once, tells a full disk from a folder that may
// not be written; the journal's own name is another program's to make while it writes. 0 when
// the file could be made.
int Why_No_File_Beside(sqlite3* database) {
  const char* data = sqlite3_db_filename(database, "main");
  if (data == nullptr || *data == '\0') return 0;
  const std::string probe = std::string(data) + "-journal.why-" + std::to_string(getpid());
  const int why = Why_No_File_Made(probe);
  return why == EEXIST ? 0 : why;
}

Code Code_Of(int status, sqlite3* database = nullptr) {
  Note_Reason(status, database);
  if ((status & 0xFF) == SQLITE_CANTOPEN && database != nullptr &&
      sqlite3_system_errno(database) == ENOENT) {
    if (const int why = Why_No_File_Beside(database); why != 0) Note_Failure_Reason(why);
  }
  if (status == SQLITE_IOERR_DATA)
    return Code::DataDamaged;  // a page of the journal failed its sum
  switch (status & 0xFF) {
    case SQLITE_BUSY: return Code::Busy;
    case SQLITE_NOTADB: return Code::Foreign;
    case SQLITE_CORRUPT:
    case SQLITE_CONSTRAINT:
    case SQLITE_ERROR:  // a table or a column is missing
      return Code::DataDamaged;
    default: return Code::IoFailed;
  }
}

void Check(int status, sqlite3* database = nullptr) {
  if (status != SQLITE_OK) throw Failure{Code_Of(status, database)};
}

}  // namespace

std::string Take_Failure_Reason() { return std::exchange(failureReason, {}); }

void Clear_Failure_Reason() { failureReason.clear(); }

void Note_Failure_Reason(int errorNumber) {
  const char* text = strerrordesc_np(errorNumber);
  failureReason = text != nullptr ? text : "";
}

Query::~Query() {
  if (statement_ != nullptr) sqlite3_reset(statement_);
}

bool Query::Step() {
  const int status = sqlite3_step(statement_);
  if (status != SQLITE_ROW && status != SQLITE_DONE)
    throw Failure{Code_Of(status, sqlite3_db_handle(statement_))};
  return status == SQLITE_ROW;
}

bool Query::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int64_t Query::Integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string_view Query::Bytes(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  return {bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, column))};
}

void Query::Bind(int parameter, int64_t value) {
  Check(sqlite3_bind_int64(statement_, parameter, value));
}

void Query::Bind(int parameter, std::string_view bytes) {
  // A null pointer would bind NULL.
  const char* start = bytes.empty() ? "" : bytes.data();
  Check(sqlite3_bind_blob64(statement_, parameter, start, bytes.size(), SQLITE_STATIC));
}

Database::Database(const std::filesystem::path& path, IfMissing ifMissing) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                    (ifMissing == IfMissing::Create ? SQLITE_OPEN_CREATE : 0);
  sqlite3* database = nullptr;
  // An absolute path cannot be mistaken for a URI.
  const int status =
      sqlite3_open_v2(std::filesystem::absolute(path).c_str(), &database, flags, Page_Sums_Layer());
  database_.reset(database);
  if (status != SQLITE_OK) {
    Note_Reason(status, database);
    throw Failure{Code::Missing};
  }
  sqlite3_extended_result_codes(database, 1);
  // Room for the sums on the pages of a new file; one that exists keeps what its header says.
  int reserved = kPageSumLength;
  sqlite3_file_control(database, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserved);
  // Data files come from anywhere: nothing in their schema may run.
  sqlite3_db_config(database, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(database, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(database, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

void Database::Execute(const char* sql) {
  Check(sqlite3_exec(database_.get(), sql, nullptr, nullptr, nullptr), database_.get());
}

Query Database::Prepare(const char* sql) {
  auto& kept = statements_[sql];
  if (!kept) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v3(database_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement,
                             nullptr),
          database_.get());
    kept.reset(statement);
  }
  return Query(kept.get());
}

void Database::RollBack() noexcept {
  // After some failures SQLite has rolled back by itself.
  if (!IsInTransaction()) return;
  sqlite3_exec(database_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Database::IsInTransaction() const noexcept {
  return sqlite3_get_autocommit(database_.get()) == 0;
}

void Database::Control(int operation, void* argument) {
  Check(sqlite3_file_control(database_.get(), "main", operation, argument), database_.get());
}

bool Database::HasMoved() {
  int moved = 0;
  return sqlite3_file_control(database_.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) ==
             SQLITE_OK &&
         moved != 0;
}

uint32_t Database::ChangeCounter() {
  constexpr int kCounterOffset = 24;  // a 4-byte big-endian number in SQLite's header
  sqlite3_file* file = nullptr;
  Control(SQLITE_FCNTL_FILE_POINTER, &file);
  std::array<unsigned char, 4> bytes{};
  if (file == nullptr || file->pMethods == nullptr ||
      file->pMethods->xRead(file, bytes.data(), bytes.size(), kCounterOffset) != SQLITE_OK) {
    throw Failure{Code::IoFailed};
  }
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

bool Database::ChangedRows() const { return sqlite3_changes(database_.get()) > 0; }

void Database::Release::operator()(sqlite3* database) const { sqlite3_close(database); }

void Database::Release::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

}  // namespace kiv::isam
