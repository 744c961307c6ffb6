// The tables of a data file, as docs/keyed-files.md describes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

enum class Property { Definition = 1, FieldTable = 2, HeaderSetting = 3, FirstResource = 100 };

std::optional<std::string> Load_Property(Database& database, Property property);
void Save_Property(Database& database, Property property, std::string_view bytes);
Definition Load_Definition(Database& database);

// False when the index has that key already.
bool Insert_Entry(Database& database, int index, std::string_view key, uint32_t serial);
// False when the index has no such key.
bool Delete_Entry(Database& database, int index, std::string_view key);

}  // namespace kiv::isam
