// The tables of a data file, as docs/keyed-files.md describes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/isam/database.h"
#include "db/isam/definition.h"

namespace kiv::isam {

// Kept in the file so that asking for them never scans.
struct Counters {
  uint32_t records = 0;
  uint32_t lastSerial = 0;

  bool operator==(const Counters&) const = default;
};

// Makes the tables of an empty file, within the caller's transaction.
void Create_Schema(Database& database);

// Fails with Foreign unless the database is a data file in a format that we know.
void Require_Our_Format(Database& database);

Counters Load_Counters(Database& database);
void Save_Counters(Database& database, Counters counters);

enum class Property {
  Definition = 1,
  FieldTable = 2,
  HeaderSetting = 3,
  CommitLog = 4,
  FirstResource = 100
};

// One of the last commits that wrote to the file. Every commit by this engine that writes takes
// the number after the newest, so that a program whose commit failed can tell afterwards whether
// the commit that took its number was its own.
struct CommitStamp {
  uint64_t number = 0;
  uint64_t writer = 0;  // the transaction that made it, unique to it

  bool operator==(const CommitStamp&) const = default;
};

// The last kCommitsKept commits, oldest first; none in a file that no such commit has written.
inline constexpr size_t kCommitsKept = 32;
std::vector<CommitStamp> Load_Commit_Log(Database& database);
// Adds the commit that the caller's transaction will make, as the number after `after`.
void Log_Commit(Database& database, uint64_t after, uint64_t writer);
// The number of the newest commit in the log; 0 when there is none.
uint64_t Newest_Commit(const std::vector<CommitStamp>& log);

std::optional<std::string> Load_Property(Database& database, Property property);
void Save_Property(Database& database, Property property, std::string_view bytes);
Definition Load_Definition(Database& database);

// False when the index has that key already.
bool Insert_Entry(Database& database, int index, std::string_view key, uint32_t serial);
// False when the index has no such key.
bool Delete_Entry(Database& database, int index, std::string_view key);

}  // namespace kiv::isam
