// The file "TERMINAR" in the system directory: touching or deleting it asks every running copy of
// the run-time to finish.
#pragma once

namespace kiv {

// Starts a new watch, creating the file when it is missing.
void Watch_Stop_File();

// Whether the file was touched or deleted since the watch began. A file that cannot be read for
// another reason ends the watch, which then answers false.
bool Check_Stop_File();

}  // namespace kiv
