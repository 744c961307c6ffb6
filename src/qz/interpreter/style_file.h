// The named display styles in the program's record file "westilos". Interpreter thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

inline constexpr size_t kStyleSettingsSize = 192;

// The style's block of settings, which begins with its font. Raises nothing: whatever is missing,
// from the file to the record, gives none.
std::optional<std::string> Find_Style(std::string_view format, std::string_view style);

}  // namespace kiv
