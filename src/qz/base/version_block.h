// The lines that open a trace log: which program wrote it, and the versions it ran.
#pragma once

#include <string>

#include "platform/paths.h"

namespace kiv {

inline constexpr std::string_view kRuntimeVersion = "14.0.4.px64";

std::string Log_Version_Block(const fs::path& module = Executable_Path());
// The same for the crash box, which a person reads: in place of the installation's version files,
// which are often missing, the versions of what really runs here, the libraries (such as "Qt
// 6.4.2") among them. An installation's files still show where they exist.
std::string Crash_Version_Block(std::string_view libraries,
                                const fs::path& module = Executable_Path());

// Appends the file's first line, or "Unknown" in the current language when it cannot be read.
void Append_First_Line(std::string_view path, std::string& text);

}  // namespace kiv
