// The record blocks that are open, for those who know only a file. GUI thread only.
#pragma once

#include "qz/program/numbers.h"

namespace kiv {

class CVentanaControlBloque;

// While it is listed, a block hears of record changes.
void Add_Bloque(CVentanaControlBloque& block);
void Remove_Bloque(CVentanaControlBloque& block);
void Note_Focused_Bloque(CVentanaControlBloque& block);

// The first whose own segment shows that view, or null.
CVentanaControlBloque* Find_Bloque_By_File_Key(FileNumber file, ViewNumber view);
// Reads the record under the cursor of a grid that shows the view, trying the active form first.
bool Bloque_Locate_Current_Record(FileNumber file, ViewNumber view);
// A block definition was given another order.
void Bloque_Apply_Sort();

}  // namespace kiv
