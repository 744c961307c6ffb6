// Damage that the walk tests do to a keyed file, as a failing disk, a controller or a stray writer
// would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace kiv::builder
