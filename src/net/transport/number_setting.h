#pragma once

#include <optional>
#include <string_view>

namespace kiv {

// The number that an environment variable begins with, or 0; nothing when it is not set.
std::optional<int> Number_Setting(std::string_view name);

}  // namespace kiv
