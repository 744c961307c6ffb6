/*
 * Carries one program object through its life as a window: built, run, closed and destroyed.
 * Construct decides what there is to work with: a report gets no form, a menu gets a form to carry
 * its pop-up, a tool bar may also get a window of its own, and anything else becomes a full form
 * with controls. Most of the other calls pass straight to the form and do nothing, or answer with
 * a default, when there is none. Operations can also be posted through the main window and run
 * later. Closing goes through the window's own close message where there is a window, and
 * otherwise straight to destruction.
 */
#include "kiv/forms/window_object.h"

#include <QAbstractButton>

#include "kiv/forms/control_factory.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/forms/form_menu.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/toolkit.h"
#include "qz/base/fatal.h"
#include "qz/base/language.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/program/menu_def.h"

namespace kiv {
namespace {

constexpr LocalText kNoDisplay{"No se puede abrir la ventana: no hay pantalla (DISPLAY)",
                               "The window cannot be opened: there is no display (DISPLAY)",
                               "Não é possível abrir a janela: não há tela (DISPLAY)"};

// MenuDef::popupFlags: a menu that is only centred stays at the pointer.
constexpr uint16_t kAlignmentMask = 0x01FE;
constexpr uint16_t kCentred = 0x0004;

// How VWM_ANCHOR_RECT says the anchor was chosen.
constexpr int kAnchorIsFocus = 1;
constexpr int kAnchorIsLabelled = 2;

// In the Windows numbering, mouse messages share the 0x0200 bit of WM_MOUSEMOVE, as 0x0201 for a
// pressed left button does, so one bit test covers them. Clicks that arrive as kEventClick are
// added by hand.
bool Comes_From_Mouse(KeyCode code) { return code & WM_MOUSEMOVE || code == kEventClick; }

// A little above the anchor's lower edge, or in the middle of a button.
Point Point_On_Anchor(const MessageTarget& anchor, int chosenAs) {
  Rect area = Screen_Rect_Of(anchor.Widget());
  // The message starts with the whole widget's rectangle. An anchor that answers non-zero can
  // replace it with a smaller part, such as the one that has the focus.
  Message request{.number = VWM_ANCHOR_RECT, .wParam = chosenAs, .payload = area};
  if (Send_Message(anchor.Handle(), request) != 0) area = *request.Payload<Rect>();
  // For an anchor from 100 to 120, a button gives 120 - 20 / 2 = 110 and anything else 120 - 20 /
  // 5 = 116.
  const int share = qobject_cast<QAbstractButton*>(&anchor.Widget()) ? 2 : 5;
  return {(area.left + area.right) / 2, area.bottom - area.Height() / share};
}

std::unique_ptr<FormMenu> Build_Menu(ObjectId menu, MenuStyle style) {
  const auto& build = Form_Hooks().buildMenu;
  return build ? build(menu, style) : nullptr;
}

}  // namespace

WindowObject::WindowObject(ObjectPtr definition, AttachMenu attachMenu)
    : definition_(std::move(definition)), attachMenu_(attachMenu) {}

WindowObject::~WindowObject() = default;

void WindowObject::Construct() {
  // Reports leave form_ null, which is why the methods below test it before use.
  if (!IsMenu() && definition_->kind == ObjectKind::Report) return;
  // Must come before the form is made, since Qt widgets need a running application object.
  if (!Start_Toolkit()) Fatal_Error(Localized(kNoDisplay), definition_->name);
  form_ = std::make_unique<Ventana>(*this, definition_);
  if (IsMenu()) {
    ConstructMenu();
  } else {
    ConstructForm();
  }
}

void WindowObject::ConstructMenu() {
  if (definition_->kind != ObjectKind::ToolBar) {
    form_->SetMenuObject(Build_Menu(definition_->id, MenuStyle::Popup));
  } else if (const auto& openToolBar = Form_Hooks().openToolBarWindow) {
    // Just the handle is kept, so the tool bar's window may vanish by itself. Destroy and Close
    // look it up again before they use it.
    if (const MessageTarget* window = openToolBar(*this)) toolBarWindow_ = window->Handle();
  }
}

void WindowObject::ConstructForm() {
  Build_Controls(*form_);
  form_->SetTitle(Eval_Expr_Text(definition_->attr.title).value);
  const ObjectId menu = definition_->container.linkedObject;
  // Both are needed for a menu bar: the caller's wish to attach one and a linked menu in the
  // definition.
  if (attachMenu_ == AttachMenu::Yes && menu != 0) {
    form_->SetMenuObject(Build_Menu(menu, MenuStyle::Bar));
  }
}

void WindowObject::Destroy() {
  if (MessageTarget* toolBar = Find_Target(toolBarWindow_)) Destroy_Window(*toolBar);
  if (form_) form_->DestroyWindow();
  // Put into the definition last, so the window being destroyed kept its menu to the end and the
  // next one built from this definition gets the new menu.
  if (pendingLink_ != 0) definition_->container.linkedObject = pendingLink_;
}

bool WindowObject::Display() { return form_ && form_->Display(); }

bool WindowObject::Accept(uint16_t argument) { return form_ && form_->Accept(argument); }

bool WindowObject::Modify() { return form_ && form_->Modify(); }

bool WindowObject::EndAndShow() { return form_ && form_->RunForResult(); }

// Menus pop up and forms are displayed. A tool bar has nothing to do here because ConstructMenu
// already opened it. A report runs to its end through the hook and then removes itself from the
// list.
void WindowObject::Process() {
  if (IsMenu()) {
    if (definition_->kind != ObjectKind::ToolBar) PopUpMenu();
  } else if (form_) {
    Display();
  } else {
    // The list may hold the last other reference, so this one keeps the object valid until
    // Destroy_Window_Object has returned.
    const WindowObjectPtr pinned = shared_from_this();
    if (const auto& run = Form_Hooks().runReport) {
      run(*definition_);
    } else {
      Raise_Runtime_Error(RuntimeError::WindowNotOpen);
    }
    Destroy_Window_Object(*this);
  }
}

void WindowObject::PopUpMenu() { form_->PopupMenuAtAnchor(PopupPosition(), anchorLabel_); }

// Tries the sources in turn: the row and column of the menu, the pointer for centred menus and
// mouse events, the requested control, the labelled field, the focus, and the pointer again as the
// last resort.
Point WindowObject::PopupPosition() {
  const MenuDef& menu = *definition_->menu;
  if (menu.row != 0) {
    const Ventana* main = Main_Ventana();
    // Row and column count in the main window's units. Without such a window to convert them they
    // are taken as pixels.
    if (main == nullptr || !main->HasWindow()) return {menu.column, menu.row};
    return {main->XToPixels({.code = static_cast<EncodedCoord>(menu.column)}).pixels,
            main->YToPixels({.code = static_cast<EncodedCoord>(menu.row)}).pixels};
  }
  const Point pointer = Cursor_Position();
  const DispatchedEvent event = Current_Event();
  // The comparison asks for kCentred and no other alignment bit: flags of 0x0004 pass, 0x000C do
  // not.
  if ((menu.popupFlags & kAlignmentMask) == kCentred || Comes_From_Mouse(event.code))
    return pointer;
  if (form_->GetPlacementKind() == PlacementKind::Control) {
    // An empty rectangle at the pointer is what gets placed. If the control gives no rectangle,
    // ApplyPlacement returns it as it is, which again means the pointer.
    return form_->ApplyPlacement(Rect::At(pointer, {})).TopLeft();
  }
  if (const DisplayBindingPtr binding = Find_Display_Binding(anchorLabel_)) {
    const MessageTarget* anchor = Find_Target(binding->window);
    if (anchor) return Point_On_Anchor(*anchor, kAnchorIsLabelled);
  }
  // The event's window is preferred to the focus window when the two pass Is_Within; otherwise the
  // focus decides.
  const MessageTarget* anchor =
      Find_Target(Is_Within(Focus_Window(), event.window) ? event.window : Focus_Window());
  return anchor ? Point_On_Anchor(*anchor, kAnchorIsFocus) : pointer;
}

void WindowObject::PostOperation(WindowOperation operation) {
  // The message carries a weak reference, so a waiting operation does not keep a destroyed object
  // alive.
  Post_Message(Main_Window_Handle(), {.number = VWM_OBJECT_OP,
                                      .lParam = static_cast<int64_t>(operation),
                                      .payload = weak_from_this()});
}

void WindowObject::RunOperation(WindowOperation operation) {
  switch (operation) {
    case WindowOperation::Process: Process(); break;
    case WindowOperation::Display: Display(); break;
    case WindowOperation::Accept: Accept(0); break;
    case WindowOperation::Modify: Modify(); break;
  }
}

void WindowObject::SetOpenMode(OpenMode mode, int32_t anchorLabel) {
  // Stored even without a form, since PopupPosition reads it to find the labelled field.
  anchorLabel_ = anchorLabel;
  if (form_) form_->SetOpenMode(mode);
}

void WindowObject::SetPlacement(const PlacementRequest& request) {
  if (form_ == nullptr) return;
  // Stays None for the kinds that need no anchor, and also when the window or label asked for
  // cannot be found.
  WindowHandle anchor = WindowHandle::None;
  if (request.kind == PlacementKind::Window) {
    // One that is not on the screen has no rectangle to offer.
    const WindowObjectPtr other = Find_Window_Object(request.reference);
    if (other && other->Form() && other->Form()->HasWindow()) anchor = other->Form()->Handle();
  } else if (request.kind == PlacementKind::Control) {
    if (const DisplayBindingPtr binding = Find_Display_Binding(request.label))
      anchor = binding->window;
  }
  form_->SetPlacement(request.kind, anchor, request.compass);
}

void WindowObject::SetCallback(EntryCallback callback) {
  if (form_) form_->SetAcceptCallback(std::move(callback));
}

void WindowObject::SetPendingLink(ObjectId menu) {
  // The first request wins; later ones are ignored. It waits in pendingLink_ until Destroy, and 0
  // means that none is waiting.
  if (pendingLink_ == 0) pendingLink_ = menu;
}

void WindowObject::Redisplay(int argument) {
  if (form_) form_->Redisplay(argument);
}

void WindowObject::PostRedisplay() {
  if (form_) form_->PostRedisplay();
}

void WindowObject::RedisplayObject(const ObjectDef& item) {
  if (form_) form_->RedisplayObject(item);
}

void WindowObject::QueueRedisplayObject(const ObjectDef& item) {
  if (form_) form_->QueueRedisplayObject(item);
}

void WindowObject::Activate() {
  if (form_) form_->Activate();
}

// An object without a form has nothing to save and counts as a success.
bool WindowObject::SaveData() { return !form_ || form_->ExchangeData(Exchange::Save); }

// Three cases in order: a form with a window closes through that window, a tool bar through its
// own, and an object without either is destroyed directly. Menus, and forms still being created,
// are left alone in the last case, as they have no window yet but may be in use.
void WindowObject::Close(CloseTiming timing) {
  if (form_ && form_->HasWindow()) {
    // The tray icon goes at once, even if the close message itself is only posted.
    form_->RemoveTrayIcon();
    if (timing == CloseTiming::Now) {
      form_->OnClose();
    } else {
      Post_Message(form_->Handle(), WM_CLOSE);
    }
  } else if (Is_Alive(toolBarWindow_)) {
    Post_Message(toolBarWindow_, WM_CLOSE);
  } else if (!IsMenu() && !(form_ && form_->IsBeingCreated())) {
    Destroy_Window_Object(*this);
  }
}

bool WindowObject::RunMenuItem(uint16_t command) {
  return FinishMenuItem(Run_Menu_Item(*definition_, command));
}

bool WindowObject::RunKeyCommand(size_t position) {
  return FinishMenuItem(Run_Menu_Entry(*definition_, position));
}

bool WindowObject::FinishMenuItem(ControlCode result) {
  // Posted, so that a form with a window receives WM_CLOSE after the menu item has returned, not
  // in the middle of it.
  if (result == ControlCode::Close) Close(CloseTiming::Posted);
  // A result of Close counts as handled too; only NotHandled lets the caller look further.
  return result != ControlCode::NotHandled;
}

}  // namespace kiv
