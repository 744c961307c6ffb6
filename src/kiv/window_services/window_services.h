// What statements and built-in functions ask of a window, which they name by its definition's id.
// Errors are answered, not raised: WindowNotOpen when the window is not open or cannot be made.
// Most of these can run procedures. GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kiv/forms/window_object.h"

namespace kiv {

// A procedure vetoed the opening, or a modal window was not accepted. It is no error to report.
inline constexpr RuntimeError kWindowDeclined{1};

struct WindowOpening {
  AttachMenu attachMenu = AttachMenu::No;
  OpenMode mode = OpenMode::Modeless;
  bool deferred = false;  // left to the main window's queue
  PlacementRequest placement;
};

// A service that these four statements call may have the procedure that called it go on at an
// offset of its code, instead of after the statement: ACEPTAR, MODIFICAR, DESPLEGAR and
// PROCESAR_OBJETO then answer nothing else. The statement clears the request before the call.
void Request_Procedure_Jump(uint16_t offset);
std::optional<uint16_t> Take_Procedure_Jump();

// While a window statement calls its service: whether the object it names is a field item.
bool Window_Statement_Names_Item();

// These return only when a modal window has ended. The first two do not report how it went.
void Ventana_Display(ObjectId id, const WindowOpening& opening = {});
// Pops a menu up, runs a report, or displays a form with its menu.
void Ventana_Process(ObjectId id, const WindowOpening& opening = {});
RuntimeError Ventana_Accept(ObjectId id, const WindowOpening& opening = {});
RuntimeError Ventana_Modify(ObjectId id, const WindowOpening& opening = {});
// Modal, for the user to choose a record.
RuntimeError Ventana_Open_Display(ObjectId id);

// VerificationFailed when a field refuses its value.
RuntimeError Ventana_Verify(ObjectId id, const PlacementRequest& placement = {});
RuntimeError Ventana_Flash(ObjectId id);

// These do nothing to a window that is not open.
void Ventana_Refresh(ObjectId id, int argument = 0);
void Ventana_Activate(ObjectId id);
void Ventana_Close(ObjectId id, CloseTiming timing);

bool Ventana_Is_Open(ObjectId id);
bool Ventana_Has_Focus(ObjectId id);

// None unless the window is on the screen. See the Ventana operations that they forward to.
std::optional<int> Ventana_Seconds_Since_Key(ObjectId id);
std::optional<int> Ventana_Current_Row(ObjectId id, int row);
std::optional<std::string> Ventana_Row_Key(ObjectId id, std::string_view given);
std::optional<std::string> Ventana_Query_Row(ObjectId id);

// Where a program's message goes.
struct WindowTarget {
  enum class Kind { Focus = 0, Definition = 1, Handle = 3 };

  Kind kind = Kind::Focus;
  uint32_t number = 0;  // a definition's id, or the handle of our window or of another program's
};

// By its exact title: one of the program's windows, or else another on the desktop.
std::optional<WindowTarget> Find_Window_By_Title(std::string_view title);

// Whether its rectangle touches that of another of the program's forms.
bool Window_Overlaps_Others(WindowHandle window);

// Their definitions are loaded again at their next use.
void Close_Windows_Of_Module(ModuleNumber module);

// Recolours every window, unless that is the scheme they have.
void Set_Skin_Scheme(std::string_view name);

// After the user library has changed.
void Reload_Window_Images();
void Refresh_Window_Icons();

}  // namespace kiv
