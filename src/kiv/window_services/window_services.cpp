/*
 * Carries out what programs ask of windows, which they name by object number. Opening goes through
 * Open_For, which finds or creates the window object, stores mode and placement in it, and then
 * runs the operation or posts it for later. Most other calls only look a window up, and do nothing
 * or answer WindowNotOpen or no value when it is missing. Calls that need something on the screen
 * go through Shown_Form, which is stricter than being open. Changes of scheme, images or icons are
 * passed on to every shown form that is not a menu.
 */
#include "kiv/window_services/window_services.h"

#include <utility>

#include "kiv/forms/effect_hooks.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/look/image_cache.h"
#include "kiv/toolkit/focus.h"
#include "kiv/window_services/foreign_windows.h"
#include "qz/interpreter/run_context.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

// The first name given counts as a change unless it is "-" itself, so even an empty name reaches
// the forms.
std::string currentScheme = "-";
// Holds one jump at most: a later request replaces an earlier one, and taking it clears it, so a
// jump is followed once.
std::optional<uint16_t> requestedJump;

// Null for a missing window object, for one without a form, and for a form that has no window at
// the moment.
Ventana* Shown_Form(const WindowObjectPtr& window) {
  return window && window->Form() && window->Form()->HasWindow() ? window->Form() : nullptr;
}

Ventana* Shown_Form(ObjectId id) { return Shown_Form(Find_Window_Object(id)); }

template <typename Action>
void For_Each_Form(Action action) {
  for (const WindowObjectPtr& window : Window_List()) {
    if (Ventana* form = Shown_Form(window); form && !window->IsMenu()) action(*form);
  }
}

// Only Accept and Modify can be declined. The other operations give no answer, so they count as
// done.
bool Run_Now(WindowObject& window, WindowOperation operation) {
  if (operation == WindowOperation::Accept) return window.Accept(0);
  if (operation == WindowOperation::Modify) return window.Modify();
  window.RunOperation(operation);
  return true;
}

// Mode and placement must be in the window object before the operation starts, as the operation is
// not given them. A deferred operation answers None at once, because its outcome is not known yet.
RuntimeError Open_For(WindowOperation operation, ObjectId id, const WindowOpening& opening) {
  const WindowObjectPtr window = Find_Or_Create_Window_Object(id, opening.attachMenu);
  if (!window) return RuntimeError::WindowNotOpen;
  const bool mayBeMenu = operation == WindowOperation::Process;
  // Only Process passes the placement's label on with the mode; for the other operations it is
  // replaced by kNoLabel.
  window->SetOpenMode(opening.mode, mayBeMenu ? opening.placement.label : kNoLabel);
  window->SetPlacement(opening.placement);
  if (opening.deferred) {
    window->PostOperation(operation);
    return RuntimeError::None;
  }
  return Run_Now(*window, operation) ? RuntimeError::None : kWindowDeclined;
}

// Edges count as part of the rectangle.
bool Has_Corner_In(const Rect& rect, const Rect& other) {
  auto across = [&](int x) { return x >= other.left && x <= other.right; };
  auto down = [&](int y) { return y >= other.top && y <= other.bottom; };
  // True when a corner of the first rectangle lies in the second, not the reverse. With 0 to 10
  // against 2 to 5 in both directions it is false, yet true with the two exchanged, so callers
  // must ask both ways.
  return (across(rect.left) || across(rect.right)) && (down(rect.top) || down(rect.bottom));
}

}  // namespace

void Request_Procedure_Jump(uint16_t offset) { requestedJump = offset; }

std::optional<uint16_t> Take_Procedure_Jump() { return std::exchange(requestedJump, std::nullopt); }

bool Window_Statement_Names_Item() { return Run_Context().windowItem != 0; }

void Ventana_Display(ObjectId id, const WindowOpening& opening) {
  Open_For(WindowOperation::Display, id, opening);
}

void Ventana_Process(ObjectId id, const WindowOpening& opening) {
  // Works on a copy, because the menu is always attached here whatever the caller's opening says.
  WindowOpening withMenu = opening;
  withMenu.attachMenu = AttachMenu::Yes;
  Open_For(WindowOperation::Process, id, withMenu);
}

RuntimeError Ventana_Accept(ObjectId id, const WindowOpening& opening) {
  return Open_For(WindowOperation::Accept, id, opening);
}

RuntimeError Ventana_Modify(ObjectId id, const WindowOpening& opening) {
  return Open_For(WindowOperation::Modify, id, opening);
}

RuntimeError Ventana_Open_Display(ObjectId id) {
  const WindowObjectPtr window = Find_Or_Create_Window_Object(id, AttachMenu::No);
  if (!window) return RuntimeError::WindowNotOpen;
  // Only the mode is set, so the window object keeps the placement it has.
  window->SetOpenMode(OpenMode::Modal);
  return window->EndAndShow() ? RuntimeError::None : kWindowDeclined;
}

RuntimeError Ventana_Verify(ObjectId id, const PlacementRequest& placement) {
  const WindowObjectPtr window = Find_Window_Object(id);
  // Verifying never creates a window, unlike opening one.
  if (!window) return RuntimeError::WindowNotOpen;
  window->SetPlacement(placement);
  return window->SaveData() ? RuntimeError::None : RuntimeError::VerificationFailed;
}

RuntimeError Ventana_Flash(ObjectId id) {
  if (!Ventana_Is_Open(id)) return RuntimeError::WindowNotOpen;
  // A window that is open but not shown answers None without flashing, and one that flashes
  // already is not started again.
  if (Ventana* form = Shown_Form(id); form && !form->IsFlashing()) form->StartFlashing(0);
  return RuntimeError::None;
}

void Ventana_Refresh(ObjectId id, int argument) {
  if (const WindowObjectPtr window = Find_Window_Object(id)) window->Redisplay(argument);
}

void Ventana_Activate(ObjectId id) {
  if (const WindowObjectPtr window = Find_Window_Object(id)) window->Activate();
}

void Ventana_Close(ObjectId id, CloseTiming timing) {
  if (const WindowObjectPtr window = Find_Window_Object(id)) window->Close(timing);
}

// Open means that a window object exists, even if its form has no window yet. Shown_Form asks for
// more.
bool Ventana_Is_Open(ObjectId id) { return Find_Window_Object(id) != nullptr; }

bool Ventana_Has_Focus(ObjectId id) {
  const Ventana* form = Shown_Form(id);
  // The focus is usually in a control, so any window inside the form counts as well.
  return form && Is_Within(Focus_Window(), form->Handle());
}

std::optional<int> Ventana_Seconds_Since_Key(ObjectId id) {
  const Ventana* form = Shown_Form(id);
  return form ? std::optional(form->SecondsSinceInput()) : std::nullopt;
}

std::optional<int> Ventana_Current_Row(ObjectId id, int row) {
  Ventana* form = Shown_Form(id);
  return form ? std::optional(form->RowsAsNumber(row)) : std::nullopt;
}

std::optional<std::string> Ventana_Row_Key(ObjectId id, std::string_view given) {
  Ventana* form = Shown_Form(id);
  return form ? form->CollectRowKeys(given) : std::nullopt;
}

std::optional<std::string> Ventana_Query_Row(ObjectId id) {
  Ventana* form = Shown_Form(id);
  return form ? form->QueryRows() : std::nullopt;
}

// The program's own windows come first, in list order, and only without a match is the X server
// asked. The kind in the result tells whether the number is an object's or a foreign window's.
std::optional<WindowTarget> Find_Window_By_Title(std::string_view title) {
  for (const WindowObjectPtr& window : Window_List()) {
    if (const Ventana* form = Shown_Form(window); form && form->GetTitleText() == title) {
      return WindowTarget{WindowTarget::Kind::Definition, window->Definition().id};
    }
  }
  const auto foreign = Find_Foreign_Window(title);
  if (!foreign) return std::nullopt;
  return WindowTarget{WindowTarget::Kind::Handle, *foreign};
}

bool Window_Overlaps_Others(WindowHandle window) {
  const MessageTarget* target = Find_Target(window);
  if (!target) return false;
  const Rect own = Screen_Rect_Of(target->Widget());
  bool overlaps = false;
  For_Each_Form([&](const Ventana& form) {
    const Rect other = form.WindowRect();
    // The window itself is in the list too and must not count as its own neighbour. Both
    // directions are asked, since a small window inside a large one has corners in it but not the
    // reverse.
    overlaps |= form.Handle() != window && (Has_Corner_In(own, other) || Has_Corner_In(other, own));
  });
  return overlaps;
}

// The module is marked first, then its windows are closed, and only then are marked objects
// released. With a main window the release is posted, so it waits until the message loop gets to
// it; without one there is no window to post to, and it happens here.
void Close_Windows_Of_Module(ModuleNumber module) {
  Mark_Module_Reload(module);
  for (const WindowObjectPtr& window : Window_List()) {
    if (Module_Of(window->Definition().id) == module) window->Close(CloseTiming::Now);
  }
  if (const WindowHandle main = Main_Window_Handle(); main != WindowHandle::None) {
    Post_Message(main, VWM_RELEASE_MODULES);
  } else {
    Release_Marked_Objects();
  }
}

void Set_Skin_Scheme(std::string_view name) {
  // Stores the new name and compares the old one in a single step. The same name again ends here,
  // which spares every form a new skin.
  if (std::exchange(currentScheme, name) == name) return;
  For_Each_Form([](Ventana& form) { form.ApplySkinChange(); });
  Call_If_Set(Effect_Hooks().schemeChanged);
}

void Reload_Window_Images() {
  // Both caches are emptied before the controls are unloaded, so that what the forms load next
  // cannot come from an old copy.
  Image_Cache_Clear();
  Clear_Shared_Icons();
  For_Each_Form([](Ventana& form) { form.UnloadControls(); });
}

// Lighter than reloading the images: the image cache and the forms' controls are kept.
void Refresh_Window_Icons() {
  Clear_Shared_Icons();
  For_Each_Form([](Ventana& form) { form.RefreshIcons(); });
}

}  // namespace kiv
