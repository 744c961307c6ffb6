// The program's open windows, in order. The first is the main window. GUI thread only.
#pragma once

#include <vector>

#include "kiv/forms/window_object.h"
#include "kiv/toolkit/tab_order.h"

namespace kiv {

// A copy, so that it can be walked while windows open and close.
std::vector<WindowObjectPtr> Window_List();
size_t Window_Count();

// Aliases apply. Null when it is not open, or when the definition cannot be loaded.
WindowObjectPtr Find_Window_Object(ObjectId id);
WindowObjectPtr Create_Window_Object(ObjectId id, AttachMenu attachMenu);
WindowObjectPtr Find_Or_Create_Window_Object(ObjectId id, AttachMenu attachMenu);

// Without asking the program. The memory stays until no caller can be using it, and a second call
// does nothing. Ignored while the object's pop-up menu is up.
void Destroy_Window_Object(WindowObject& window);

Ventana* Main_Ventana();
Ventana* Last_Ventana();
// None until the main window is on its way to the screen.
WindowHandle Main_Window_Handle();
void Post_Timer_Request();

// Serves events until the main window is gone, which also ends the program.
void Run_Message_Loop();

// Asks all but the first `kept` to close, last first, and stops at a modal one.
void Close_All_Windows(size_t kept);
// For shut-down, when no loop will serve those requests any more.
void Destroy_All_Windows();

// A modeless form that opens under a modal one goes before it in the list, blocked. Answers that
// modal form, or null.
Ventana* Place_Before_Modal(Ventana& form);

// Blocks or frees the forms from the last modal one on, except `form`, which may be null.
void Enable_Windows_Around(const Ventana* form, bool enable);

void Activate_Adjacent_Window(const Ventana& form, Direction direction);

}  // namespace kiv
