// The process environment as a table of our own: safe from any thread, names without regard to
// case, Windows-1252 texts. It starts as a copy of the real one, and children inherit it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::environment {

std::optional<std::string> Get(std::string_view name);
void Set(std::string_view name, std::string_view value);
void Remove(std::string_view name);
std::vector<std::pair<std::string, std::string>> All();

// In UTF-8. A value that was inherited comes back byte for byte.
std::optional<std::string> Get_Native(std::string_view name);
void Set_Native(std::string_view name, std::string_view value);

// "NAME=value" in UTF-8, for a child process.
std::vector<std::string> Native_Block();

}  // namespace kiv::environment
