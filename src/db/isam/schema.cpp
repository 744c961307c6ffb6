/*
 * Keeps a data file's records, index entries, properties and counters in four SQLite tables, and
 * reads and writes all but the records. A new file gets its format marks and tables first; an
 * existing one is checked for those marks before its contents mean anything. The definition and
 * the commit log are both stored as encoded bytes in numbered property rows, so they pass through
 * the same load and save pair. Missing counters or an undecodable definition are thrown as
 * DataDamaged, while an absent property is an ordinary empty answer.
 */
#include "db/isam/schema.h"

#include <fmt/core.h>

#include "platform/bytes.h"

namespace kiv::isam {
namespace {

constexpr int64_t kApplicationId = 0x4B495644;  // "KIVD"
constexpr int64_t kFormatVersion = 1;

// The primary key of entries allows a key once per index, which Insert_Entry relies on to detect
// duplicates. The counters row must be inserted here, because Save_Counters only updates.
constexpr char kTables[] = R"(
  CREATE TABLE records(serial INTEGER PRIMARY KEY, bytes BLOB);
  CREATE TABLE entries(index_number INTEGER, key BLOB, serial INTEGER,
                       PRIMARY KEY(index_number, key)) WITHOUT ROWID;
  CREATE TABLE properties(number INTEGER PRIMARY KEY, bytes BLOB);
  CREATE TABLE counters(records INTEGER, last_serial INTEGER);
  INSERT INTO counters VALUES(0, 0);
)";

int64_t Pragma_Value(Database& database, const char* sql) {
  Query query = database.Prepare(sql);
  return query.Step() ? query.Integer(0) : 0;
}

}  // namespace

void Create_Schema(Database& database) {
  database.Execute(fmt::format("PRAGMA application_id = {}; PRAGMA user_version = {}",
                               kApplicationId, kFormatVersion)
                       .c_str());
  database.Execute(kTables);
}

void Require_Our_Format(Database& database) {
  // SQLite reports 0 for both marks when they were never set, so an ordinary database is refused
  // too.
  if (Pragma_Value(database, "PRAGMA application_id") != kApplicationId ||
      Pragma_Value(database, "PRAGMA user_version") != kFormatVersion) {
    throw Failure{Code::Foreign};
  }
}

Counters Load_Counters(Database& database) {
  Query query = database.Prepare("SELECT records, last_serial FROM counters");
  if (!query.Step()) throw Failure{Code::DataDamaged};
  return {static_cast<uint32_t>(query.Integer(0)), static_cast<uint32_t>(query.Integer(1))};
}

void Save_Counters(Database& database, Counters counters) {
  database.Change("UPDATE counters SET records = ?, last_serial = ?", counters.records,
                  counters.lastSerial);
}

// Each stamp is its number and its writer, as unsigned 64-bit little-endian numbers. A log of
// another length is not ours to read: it is taken for none.
std::vector<CommitStamp> Load_Commit_Log(Database& database) {
  constexpr size_t kStampLength = 2 * sizeof(uint64_t);
  const std::string bytes = Load_Property(database, Property::CommitLog).value_or("");
  std::vector<CommitStamp> log;
  // A log of 40 bytes leaves a remainder of 8 and counts as none; the next Log_Commit then
  // replaces it with a single stamp.
  if (bytes.size() % kStampLength != 0) return log;
  ByteReader reader(bytes);
  // Braced initializers run left to right, so the number is read before the writer, in the order
  // Log_Commit writes them.
  for (size_t stamp = 0; stamp < bytes.size() / kStampLength; ++stamp)
    log.push_back({.number = reader.U64(), .writer = reader.U64()});
  return reader.Ok() ? log : std::vector<CommitStamp>{};
}

void Log_Commit(Database& database, uint64_t after, uint64_t writer) {
  std::vector<CommitStamp> log = Load_Commit_Log(database);
  log.push_back({.number = after + 1, .writer = writer});
  // Drops the oldest stamps from the front: with 33 in the log, one goes and 32 stay.
  if (log.size() > kCommitsKept) log.erase(log.begin(), log.end() - kCommitsKept);
  ByteWriter bytes;
  for (const CommitStamp& stamp : log) bytes.U64(stamp.number).U64(stamp.writer);
  Save_Property(database, Property::CommitLog, bytes.View());
}

uint64_t Newest_Commit(const std::vector<CommitStamp>& log) {
  return log.empty() ? 0 : log.back().number;
}

std::optional<std::string> Load_Property(Database& database, Property property) {
  Query query = database.Prepare("SELECT bytes FROM properties WHERE number = ?");
  if (!query.With(static_cast<int>(property)).Step()) return std::nullopt;
  return std::string(query.Bytes(0));
}

void Save_Property(Database& database, Property property, std::string_view bytes) {
  database.Change("REPLACE INTO properties VALUES(?, ?)", static_cast<int>(property), bytes);
}

Definition Load_Definition(Database& database) {
  std::optional<Definition> definition =
      Decode_Definition(Load_Property(database, Property::Definition).value_or(""));
  if (!definition) throw Failure{Code::DataDamaged};
  return std::move(*definition);
}

bool Insert_Entry(Database& database, int index, std::string_view key, uint32_t serial) {
  // OR IGNORE turns a duplicate key into no change rather than a failure, and the earlier entry
  // keeps its serial.
  return database.Change("INSERT OR IGNORE INTO entries VALUES(?, ?, ?)", index, key, serial);
}

bool Delete_Entry(Database& database, int index, std::string_view key) {
  return database.Change("DELETE FROM entries WHERE index_number = ? AND key = ?", index, key);
}

}  // namespace kiv::isam
