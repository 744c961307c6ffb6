// The named display styles in the program's record file "westilos". Interpreter thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "qz/program/numbers.h"

namespace kiv {

inline constexpr size_t kStyleSettingsSize = 192;

// The style's block of settings, which begins with its font. Raises nothing: whatever is missing,
// from the file to the record, gives none.
std::optional<std::string> Find_Style(std::string_view format, std::string_view style);

// Reads into view 1 of an open file the record whose first key is made of these names.
bool Read_Named_Record(FileNumber file, std::initializer_list<std::string_view> names);

}  // namespace kiv
