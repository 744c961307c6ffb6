// The text file that gives the program's logical names their paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qz/base/runtime_error.h"

namespace kiv {

// Adds the file's aliases to those known and redirects the declared files that they name. An alias
// path that starts with a separator goes under `pathPrefix`, the directory above the system's.
// An empty `fileName` does nothing. The error is the caller's to raise.
[[nodiscard]] RuntimeError Read_Path_Aliases(std::string_view fileName,
                                             std::string_view pathPrefix);

std::optional<std::string> Find_Path_Alias(std::string_view name);

void Free_Path_Aliases();

}  // namespace kiv
