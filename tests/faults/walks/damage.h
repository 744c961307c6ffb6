// Damage that the walk tests do to a keyed file, as a failing disk or a stray writer would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/scratch.h"

namespace kiv::builder {

// Puts 8 KB of garbage over the start of a page in the middle of a keyed file's data.
inline void Damage_Middle(const fs::path& file) {
  std::string bytes = test::Read_File(file);
  // The page size is a big-endian word at 16 of the header, where 1 stands for 65536.
  const size_t word = static_cast<uint8_t>(bytes[16]) << 8 | static_cast<uint8_t>(bytes[17]);
  const size_t pageSize = word == 1 ? 65536 : word;
  const size_t pages = bytes.size() / pageSize;
  ASSERT_GE(pages, 4u);
  const size_t start = pages / 2 * pageSize;
  for (size_t at = start; at < start + 8192; ++at) bytes[at] = static_cast<char>(at * 131 % 251);
  test::Write_File(file, bytes);
}

}  // namespace kiv::builder
