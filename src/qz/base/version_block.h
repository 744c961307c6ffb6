// The lines that open a trace log: which program wrote it, and the versions it ran.
#pragma once

#include <string>

#include "platform/paths.h"

namespace kiv {

inline constexpr std::string_view kRuntimeVersion = "14.0.4.px64";

std::string Log_Version_Block(const fs::path& module = Executable_Path());

// Appends the file's first line, or "Unknown" in the current language when it cannot be read.
void Append_First_Line(std::string_view path, std::string& text);

}  // namespace kiv
