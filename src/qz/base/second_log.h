// One more log file with a writer thread of its own; the FIX gateway keeps its messages there.
// Any thread may write, and none waits for the disk.
#pragma once

#include <string_view>

namespace kiv {

// Starts the writer. Lines written before this, or after Log2_Stop, are dropped.
void Log2_Open(std::string_view fileName);

// At most 4096 bytes, then CR LF. While the file cannot be opened lines are dropped, until the
// next Log2_Close.
void Log2_Write_Line(std::string_view line);

// Returns when every line is in the file. The next line opens it again.
void Log2_Close();

// Also happens at exit.
void Log2_Stop();

}  // namespace kiv
