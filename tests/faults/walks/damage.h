// Damage that the walk tests do to a keyed file, as a failing disk, a controller or a stray writer
// would.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/isam/page_sums.h"
#include "support/scratch.h"

namespace kiv::builder {

// The page size is a big-endian word at 16 of the header, where 1 stands for 65536.
inline size_t Page_Size_Of(std::string_view bytes) {
  const size_t word = static_cast<uint8_t>(bytes[16]) << 8 | static_cast<uint8_t>(bytes[17]);
  return word == 1 ? 65536 : word;
}

// Puts `count` bytes of garbage at `offset` in page `page`, counted from 1.
inline void Garble_Page(const fs::path& file, size_t page, size_t offset, size_t count) {
  std::string bytes = test::Read_File(file);
  const size_t start = (page - 1) * Page_Size_Of(bytes) + offset;
  ASSERT_LE(start + count, bytes.size());
  for (size_t at = start; at < start + count; ++at) bytes[at] = static_cast<char>(at * 131 % 251);
  test::Write_File(file, bytes);
}

// Puts 8 KB of garbage over the start of a page in the middle of a keyed file's data.
inline void Damage_Middle(const fs::path& file) {
  const std::string bytes = test::Read_File(file);
  const size_t pages = bytes.size() / Page_Size_Of(bytes);
  ASSERT_GE(pages, 4u);
  Garble_Page(file, pages / 2 + 1, 0, 8192);
}

// Puts the bytes of page `from` over page `to`, as a misdirected or stale write would.
inline void Copy_Page(const fs::path& file, size_t from, size_t to) {
  std::string bytes = test::Read_File(file);
  const size_t size = Page_Size_Of(bytes);
  ASSERT_LE(std::max(from, to) * size, bytes.size());
  bytes.replace((to - 1) * size, size, bytes, (from - 1) * size, size);
  test::Write_File(file, bytes);
}

// Writes another page's bytes over the first page of the records, as a misdirected write would.
// A new file's tables take pages 2 to 5, the records' first; the page after them is the first that
// the records filled when they outgrew it.
inline void Misdirect_First_Record_Page(const fs::path& file) { Copy_Page(file, 6, 2); }

struct Leaf {
  size_t page;  // counted from 1
  int cells;    // records or entries
};

// The leaf pages of a table of a keyed file's data, "records" or "entries", in the order of their
// keys.
inline std::vector<Leaf> Leaves_Of(const fs::path& file, const std::string& table) {
  sqlite3* database = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, isam::Page_Sums_Layer()),
            SQLITE_OK);
  std::vector<Leaf> leaves;
  sqlite3_stmt* query = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(database,
                               "SELECT pageno, ncell FROM dbstat WHERE name = ? AND pagetype = "
                               "'leaf' ORDER BY path",
                               -1, &query, nullptr),
            SQLITE_OK);
  sqlite3_bind_text(query, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(query) == SQLITE_ROW) {
    leaves.push_back(
        {static_cast<size_t>(sqlite3_column_int64(query, 0)), sqlite3_column_int(query, 1)});
  }
  sqlite3_finalize(query);
  sqlite3_close(database);
  return leaves;
}

// Puts garbage inside a page of records in the middle of the file's: damage that loses records,
// where damage to entries alone is mended.
inline void Damage_Records(const fs::path& file) {
  const std::vector<Leaf> leaves = Leaves_Of(file, "records");
  ASSERT_GE(leaves.size(), 2u);
  Garble_Page(file, leaves[leaves.size() / 2].page, 1000, 300);
}

}  // namespace kiv::builder
