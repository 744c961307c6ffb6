// The memory file "log_errores", which a program declares to see its own error lines.
#pragma once

#include <string_view>

#include "qz/program/numbers.h"

namespace kiv {

// Appends the time and the text, dropping the oldest records, and runs the file's write trigger.
// Does nothing unless the file is open. A text from another thread waits for the next timer tick.
void Log_Error_Record(std::string_view text);
void Write_Pending_Error_Records();

// When it is, nothing more is written to it until Reset_Error_Log_File.
bool Is_Error_Log_File(FileNumber file);
void Reset_Error_Log_File();
void Clear_Error_Log_File();

}  // namespace kiv
