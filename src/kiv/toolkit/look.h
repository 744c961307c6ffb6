// How the widgets look: Fusion under our own metrics, coloured from the system colour table.
#pragma once

#include "kiv/toolkit/colour.h"

class QPalette;

namespace kiv {

// Gives the application its style, font and palette. Part of Start_Toolkit.
void Install_Look();

QPalette Palette_For(const SystemColourTable& colours);

// Recolours the application from System_Colours(). Does nothing before Start_Toolkit.
void Apply_System_Palette();

// The wait cursor shows while begins outnumber ends. Both do nothing before Start_Toolkit.
void Begin_Wait_Cursor();
void End_Wait_Cursor();

class WaitCursor {
 public:
  WaitCursor() { Begin_Wait_Cursor(); }
  ~WaitCursor() { End_Wait_Cursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace kiv
