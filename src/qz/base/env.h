// Environment variables as programs and settings see them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// Nothing when the variable is missing, empty, or 1024 characters or longer.
std::optional<std::string> Get_Env(std::string_view name);

// No value removes the variable. False for a name that no variable can have.
bool Set_Env(std::string_view name, std::optional<std::string_view> value);

}  // namespace kiv
