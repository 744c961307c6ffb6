// The active window and the keyboard focus. We keep our own record and tell the windows at once,
// because X11 confirms a change late or never. Qt's events only report what the user did.
#pragma once

#include <chrono>

#include "kiv/toolkit/window_handle.h"

namespace kiv {

// None while another program is in front.
WindowHandle Active_Window();
WindowHandle Focus_Window();

// Deactivates the active window, activates this top-level one and gives the focus back to where it
// last was in it. Each step can run procedures.
void Set_Active_Window(WindowHandle window);

// Activates the window's top-level window and moves the focus; returns where it was.
WindowHandle Set_Focus(WindowHandle window);

// Where the focus will go when the top-level window is next activated.
void Preset_Focus(WindowHandle window);

// How long the caret stays on, and then off. It is one setting for the whole process, which every
// editor follows; it starts as the desktop's.
std::chrono::milliseconds Caret_Blink_Time();
void Set_Caret_Blink_Time(std::chrono::milliseconds time);

}  // namespace kiv
