// Loading the program at start-up, and connecting the layers below the interpreter to it.
#pragma once

namespace kiv {

// Fills in what the trace log, the loader and the record files need from the interpreter.
void Connect_Lower_Layers();

// Reads all the tables of the program file, which is open, and sets up what they size.
void Load_Program();

void Free_Program();

}  // namespace kiv
