// Reading the small text files in which the kernel and the distribution describe the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace kiv {

using Words = std::vector<std::string>;

// Each line that is not empty, cut at blanks, tabs and `alsoAt`. None when the file is unreadable.
std::vector<Words> Read_Word_Lines(const fs::path& file, std::string_view alsoAt = ":");

// The number at that place of the line.
std::optional<int64_t> Number_At(const Words& line, size_t place, int base = 10);

// The number that follows the word at the start of a line, as in "MemTotal: 16384 kB".
std::optional<int64_t> Number_Named(const std::vector<Words>& lines, std::string_view name);

}  // namespace kiv
