/*
 * Puts a menu's button bar on a form, either freely at its own origin or docked to an edge. Any
 * change of visibility docks all the form's bars anew, since each one takes its strip from the
 * room the earlier ones left. A click is posted to the bar's own window as WM_COMMAND, and from
 * there runs the menu item through the owning control.
 */
#include "kiv/tool_bars/tool_bar.h"

#include <QToolButton>

#include "kiv/forms/container_visibility.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/tool_bars/tool_bar_flags.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/interpreter/evaluate.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

using namespace tool_bar_flags;

// One of the four bits, or 0 for a bar that goes to the top and takes no margin.
uint16_t Edge_Of(const ObjectAttr& attr) {
  // With several bits set, the first in this order wins.
  for (const uint16_t edge : {kAtTop, kAtBottom, kAtLeft, kAtRight}) {
    if (attr.lookFlags & edge) return edge;
  }
  return 0;
}

}  // namespace

bool CVentanaToolBar::IsFree() const {
  return !(GetDefinition().attr.lookFlags & (kDocked | kBordered));
}

void CVentanaToolBar::Create() {
  menu_ = Get_Object_Def(GetDefinition().attr.menuId);
  BuildWindow();
  // Building evaluates the program's expressions, which can run its code and end this control.
  if (!IsAlive()) return;

  Ventana& form = GetVentana();
  if (IsFree()) {
    form.ExtendLayout(Bounds());
  } else {
    form.ExtendLayout(Rect::At({0, form.MenuHeight()}, bar_->FixedSize()));
  }
  if (GetDefinition().container.flags2 & window_flags::kLive) Add_Live_Control(*this);
}

void CVentanaToolBar::BuildWindow() {
  const ObjectAttr& attr = GetDefinition().attr;
  bar_ = MakeWindow<Own_ToolBar>(
      *this, CDataBar::Look{.flat = (attr.modeFlags & kFlat) != 0,
                            .bordered = (attr.lookFlags & kBordered) != 0,
                            .upright = !IsFree() && (Edge_Of(attr) & (kAtLeft | kAtRight))});
  if (menu_ && menu_->menu) {
    bar_->setAccessibleName(To_QString(Eval_Expr_Text(menu_->menu->title).value));
    bar_->Build(menu_->menu);
  }
  // A docked bar gets its place from UpdateVisibility instead, through RepositionDocked.
  if (IsFree()) Place(Rect::At(ComputeOrigin(), bar_->FreeSize()));
  UpdateVisibility();
}

void CVentanaToolBar::UpdateVisibility() {
  // Set before docking, because Dock reads it to decide whether the bar uses up room.
  hidden_ = Container_Is_Hidden(*this);
  if (!IsAlive()) return;
  bar_->setVisible(!hidden_ && IsShown());
  RepositionDocked();
}

void CVentanaToolBar::Redisplay(int) {
  if (bar_ == nullptr || !IsShown()) return;
  UpdateVisibility();
  // A hidden bar is spared the evaluation of its conditions.
  if (!hidden_ && IsAlive()) bar_->RefreshButtons();
}

void CVentanaToolBar::Unload() {
  if (bar_ == nullptr) return;
  // CDataBar can be built only once, so a fresh window is made; menu_ is kept from Create.
  DestroyWindow();
  BuildWindow();
}

void CVentanaToolBar::RepositionDocked() {
  if (IsFree()) return;
  Ventana& form = GetVentana();
  Rect room = form.GetUsableClientRect();
  room.top = form.MenuHeight();
  ToolBarMargins margins;
  // The order of the controls decides who gets the corners: a top bar before a left one spans the
  // full width, and the left one starts below it.
  for (const auto& control : form.Controls()) {
    auto* toolBar = dynamic_cast<CVentanaToolBar*>(control.get());
    if (toolBar && toolBar->bar_ && !toolBar->IsFree()) toolBar->Dock(room, margins);
  }
  form.GetToolBarMargins() = margins;
}

// A hidden bar leaves its place to the next one, but the controls stay where they are.
void CVentanaToolBar::Dock(Rect& room, ToolBarMargins& margins) {
  const Size size = bar_->FixedSize();
  Rect place = room;
  Rect rest = room;
  switch (const uint16_t edge = Edge_Of(GetDefinition().attr)) {
    case kAtBottom:
      // The inner assignment runs first: with a room ending at 300 and a bar 30 high, both the
      // bar's top and the remaining room's bottom become 270.
      place.top = rest.bottom -= size.height;
      margins.bottom += size.height;
      break;
    case kAtLeft:
      place.right = rest.left += size.width;
      margins.left += size.width;
      break;
    case kAtRight:
      place.left = rest.right -= size.width;
      margins.right += size.width;
      break;
    default:
      place.bottom = rest.top += size.height;
      if (edge == kAtTop) margins.top += size.height;
  }
  Place(place);
  // Margins were added above even for a hidden bar; only the room is left untouched, so the next
  // bar moves up.
  if (!hidden_) room = rest;
}

bool CVentanaToolBar::OnCommand(int id, int notification) {
  if (notification != 0 || menu_ == nullptr) return false;
  const ControlCode result = Run_Menu_Item(*menu_, static_cast<uint16_t>(id));
  // Posted, not sent, so that the form does not close while RunCommand is still using this
  // control.
  if (result == ControlCode::Close) Post_Message(GetVentana().Handle(), WM_CLOSE);
  return result != ControlCode::NotHandled;
}

Own_ToolBar::Own_ToolBar(QWidget* parent, CVentanaToolBar& owner, Look look)
    : CDataBar(parent, look,
               [this](uint16_t command) { Post_Message(Handle(), WM_COMMAND, command); }),
      MessageTarget(this, owner.Id()),
      owner_(owner) {}

std::optional<int64_t> Own_ToolBar::OnMessage(Message& message) {
  if (message.number == WM_COMMAND) {
    RunCommand(Low_Word(message.wParam));
    return 1;
  }
  if (message.number != VWM_TOOL_BAR_ANCHOR && message.number != VWM_ANCHOR_RECT) {
    return std::nullopt;
  }
  Rect* anchor = message.Payload<Rect>();
  const QToolButton* button = ButtonOf(lastCommand_);
  if (anchor && button) *anchor = Screen_Rect_Of(*button);
  // Answers 1 when the rectangle was filled in, and 0 without a payload or a button for the last
  // command.
  return anchor && button;
}

// The bar borrows the focus: the field being typed into is saved, and a menu that the command pops
// up finds the button.
void Own_ToolBar::RunCommand(uint16_t command) {
  // Stored before the command runs, as a menu popping up meanwhile asks for this button's
  // rectangle.
  lastCommand_ = command;
  const WindowHandle lender = Set_Focus(Handle());
  // Taking the focus can set off the saving of a field, after which the bar may be gone.
  if (IsAlive()) owner_.OnCommand(command, 0);
  // The focus goes back only if the command left it on the bar and the lender belongs to this
  // form; a command that moved it elsewhere has its way.
  if (Focus_Window() == Handle() && Ventana_Of(lender) == &owner_.GetVentana()) Set_Focus(lender);
}

}  // namespace kiv
