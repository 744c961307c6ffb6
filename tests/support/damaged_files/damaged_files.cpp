/*
 * Reads a data file's state through SQLite and finds kept copies by matching the names in a folder
 * against a pattern.
 */
#include "support/damaged_files/damaged_files.h"

#include <regex>

#include "db/isam/page_sums.h"

namespace kiv::test {

std::string Integrity_Of(const fs::path& dataFile, int openFlags) {
  std::string verdict;
  const auto note = [](void* text, int, char** columns, char**) {
    static_cast<std::string*>(text)->append(columns[0]);
    return 0;
  };
  sqlite3* database = nullptr;
  // The result needs no test here: after a failed open the exec fails too, and the handle still
  // holds the open's message.
  sqlite3_open_v2(dataFile.c_str(), &database, openFlags, isam::Page_Sums_Layer());
  if (sqlite3_exec(database, "PRAGMA integrity_check", note, &verdict, nullptr) != SQLITE_OK)
    verdict += sqlite3_errmsg(database);
  sqlite3_close(database);
  return verdict;
}

std::vector<fs::path> Kept_Copies(const fs::path& directory, std::string_view fileName) {
  static const std::regex kSpecial(R"([.^$|()\[\]{}*+?\\])");
  // The name is escaped so that its dot matches only a dot: "A.DAT" does not find copies of
  // "AXDAT".
  const std::regex copyName(std::regex_replace(std::string(fileName), kSpecial, R"(\$&)") +
                            R"(\.damaged-\d{8}-\d{6}(-\d+)?)");
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (std::regex_match(entry.path().filename().string(), copyName))
      copies.push_back(entry.path());
  }
  return copies;
}

}  // namespace kiv::test
