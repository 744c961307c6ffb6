// Damage that the walk tests do to a keyed file, as a failing disk or a stray writer would.
#pragma once

#include <gtest/gtest.h>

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

// Puts 8 KB of garbage over the start of a page in the middle of a keyed file's data.
inline void Damage_Middle(const fs::path& file) {
  std::string bytes = test::Read_File(file);
  const size_t pageSize = Page_Size_Of(bytes);
  const size_t pages = bytes.size() / pageSize;
  ASSERT_GE(pages, 4u);
  const size_t start = pages / 2 * pageSize;
  for (size_t at = start; at < start + 8192; ++at) bytes[at] = static_cast<char>(at * 131 % 251);
  test::Write_File(file, bytes);
}

// Writes another page's bytes over the first page of the records, as a misdirected write would.
// A new file's tables take pages 2 to 5, the records' first; the page after them is the first that
// the records filled when they outgrew it.
inline void Misdirect_First_Record_Page(const fs::path& file) {
  std::string bytes = test::Read_File(file);
  const size_t pageSize = Page_Size_Of(bytes);
  ASSERT_GE(bytes.size(), 6 * pageSize);
  bytes.replace(pageSize, pageSize, bytes.substr(5 * pageSize, pageSize));
  test::Write_File(file, bytes);
}

}  // namespace kiv::builder
