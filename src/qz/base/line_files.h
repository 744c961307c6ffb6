// Writing and reading single lines of text files, by program path. For the interpreter's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win_error.h"

namespace kiv {

// Writes the text and CR LF at the end of the file when the position is negative; otherwise the
// file is first cut at the position.
WinError Write_Line_To_File(std::string_view name, std::string_view text, std::int64_t position);

// With this mode only a CR ends a line.
inline constexpr int kLineFeedIsData = 1000;

// Reads the line at `start` (from the end when negative), keeping at most `longest` characters.
// With a mode other than 0 the file stays open, and such calls read on in it whatever name they
// give. When there is no line the file is closed, and `line` becomes "\x04" (empty with mode 0).
WinError Read_Line_From_File(std::string_view name, std::string& line, std::size_t longest,
                             int mode, std::int64_t start);

}  // namespace kiv
