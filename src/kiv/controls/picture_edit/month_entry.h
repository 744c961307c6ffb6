// Months typed by name, in the current language.
#pragma once

#include <optional>
#include <string_view>

namespace kiv {

// Whether some month's three-letter name begins with these letters, in either case.
bool Begins_Month_Name(std::string_view letters);

// The first month that begins so. March, May, June and July need all three letters.
std::optional<int> Month_From_Letters(std::string_view letters);

}  // namespace kiv
