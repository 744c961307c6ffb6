// The procedures that a program runs around changes to a file's records.
#pragma once

#include "qz/program/file_def.h"

namespace kiv {

// Runs the file's triggers for that moment of that operation. False while the program is ending,
// for a file without a trigger table, and when `nesting` would pass four runs inside one another.
bool Run_File_Trigger(FileNumber file, ViewNumber view, TriggerTime when,
                      TriggerOperation operation, int* nesting = nullptr);

}  // namespace kiv
