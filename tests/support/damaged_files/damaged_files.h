// What the damage tests look at once a program has met a damaged file: whether a keyed file's data
// is whole, as read through the layer that checks each page's sum, and which copies of a damaged
// file were kept aside.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace kiv::test {

// SQLite's integrity check of a keyed file's data, read through the page-sum layer: "ok" for a
// whole file, else what the check or the open found. `openFlags` as sqlite3_open_v2 takes them;
// a read-write open plays a journal that a killed writer left before the check.
std::string Integrity_Of(const fs::path& dataFile, int openFlags = SQLITE_OPEN_READONLY);

// The copies of `fileName` kept aside in `directory` as damaged, "NAME.damaged-YYYYMMDD-HHMMSS"
// with "-N" after it where a copy of that second was already there.
std::vector<fs::path> Kept_Copies(const fs::path& directory, std::string_view fileName);

}  // namespace kiv::test
