/*
 * Runs a top-level window modally and turns its keystrokes into focus moves and commands.
 * Run_Dialog picks an owner, blocks it, shows the dialog over it and stays in Run_Modal until that
 * returns, then undoes the blocking and hands activation on. The owner can be destroyed during the
 * loop, so afterwards it is looked up again by handle and its old pointer is not used.
 */
#include "kiv/dialogs/modal_dialog.h"

#include <QPushButton>
#include <QWindow>

#include "kiv/dialogs/tips.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/look/own_pictures.h"
#include "kiv/notices/kept_shown.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"
#include "platform/end_signals.h"

namespace kiv {
namespace {

constexpr int kIconPixels = 32;

// The first match wins: a running modal window, so that dialogs stack, then a visible active
// window, the last active Ventana and the main window. The result can be null.
MessageTarget* Dialog_Owner() {
  if (MessageTarget* modal = Find_Target(Modal_Window())) return modal;
  if (MessageTarget* active = Find_Target(Active_Window());
      active && active->Widget().isVisible()) {
    return active;
  }
  Ventana* lastActive = Active_Ventana();
  return lastActive ? lastActive : Ventana_Of(Main_Window_Handle());
}

// The upper limit is applied first and the lower one last, so a dialog larger than the area keeps
// its top left corner inside. In an area from 0 to 1000 with the middle at 900, an extent of 400
// gives 700, limited to 600; an extent of 1200 gives 300, then -200, then 0.
void Centre_Over(QWidget& dialog, const MessageTarget* owner) {
  const bool ownerShows = owner && owner->Widget().isVisible() && !owner->Widget().isMinimized();
  const Rect over = ownerShows ? Screen_Rect_Of(owner->Widget()) : Monitors().front().workArea;
  const Rect area = Nearest_Monitor(over).workArea;
  // The widget's width and height leave out the window frame, so a nominal one is added.
  const Size frame = kNominalFrame.Extent();
  auto centred = [](int middle, int extent, int first, int last) {
    return std::max(std::min(middle - extent / 2, last - extent), first);
  };
  dialog.move(
      centred((over.left + over.right) / 2, dialog.width() + frame.width, area.left, area.right),
      centred((over.top + over.bottom) / 2, dialog.height() + frame.height, area.top, area.bottom));
}

// The owner is not made the Qt parent: a procedure may close it while the dialog is up.
void Show_Over(QWidget& dialog, const MessageTarget* owner) {
  const QIcon inherited = owner ? owner->Widget().windowIcon() : QIcon();
  dialog.setWindowIcon(inherited.isNull()
                           ? QPixmap::fromImage(Own_Picture(OwnPicture::Application, kIconPixels))
                           : inherited);
  Centre_Over(dialog, owner);
  // Asking for the id creates the native window. Before that windowHandle() is null, and the
  // transient parent has to be set before the window is shown.
  dialog.winId();
  if (owner) dialog.windowHandle()->setTransientParent(owner->Widget().windowHandle());
  dialog.show();
}

// The key counts as handled even when there is no other stop to go to.
bool Move_Focus(MessageTarget& dialog, MessageTarget& focus, Direction direction) {
  if (MessageTarget* next =
          Next_Tab_Stop(dialog, &focus == &dialog ? nullptr : &focus, direction)) {
    Set_Focus(next->Handle());
  }
  return true;
}

}  // namespace

void Run_Dialog(MessageTarget& dialog) {
  Hide_Tips();
  MessageTarget* owner = Dialog_Owner();
  const WindowHandle ownerHandle = owner ? owner->Handle() : WindowHandle::None;
  // Read before SetBlocked(true) below. Read later, it would be true and the owner would stay
  // blocked after the dialog.
  const bool ownerWasBlocked = owner && owner->IsBlocked();
  // A modal owner has blocked the others already.
  const bool blocksOthers = Modal_Window() == WindowHandle::None;

  if (blocksOthers) Enable_Windows_Around(nullptr, false);
  if (owner) owner->SetBlocked(true);
  Show_Over(dialog.Widget(), owner);
  Set_Active_Window(dialog.Handle());

  {
    // The block ends `kept` before the dialog is hidden below. Its callback refers to `dialog`, so
    // it must not outlive this call.
    const notices::KeptShown kept(dialog.Widget(),
                                  [&dialog] { Set_Active_Window(dialog.Handle()); });
    // A signal that asks the program to end closes the dialog as its frame's button would: nobody
    // may be there to answer it, and the end must not wait for that.
    Run_Modal(dialog.Handle(), End_Was_Asked);
  }

  if (blocksOthers) Enable_Windows_Around(nullptr, true);
  if (MessageTarget* survivor = Find_Target(ownerHandle)) survivor->SetBlocked(ownerWasBlocked);
  dialog.Widget().hide();
  // With the owner gone another window is chosen. The dialog is hidden by then, so Dialog_Owner
  // passes over it even if it is still the active window.
  const MessageTarget* next = Is_Alive(ownerHandle) ? Find_Target(ownerHandle) : Dialog_Owner();
  if (next) Set_Active_Window(next->Handle());
}

bool Handle_Dialog_Key(MessageTarget& dialog, const KeyStroke& stroke, MessageTarget& focus) {
  auto* button = dynamic_cast<QPushButton*>(&focus);
  switch (stroke.key) {
    case VK_TAB:
      return Move_Focus(dialog, focus,
                        stroke.modifiers.shift ? Direction::Backward : Direction::Forward);
    case VK_LEFT:
    case VK_UP: return Move_Focus(dialog, focus, Direction::Backward);
    case VK_RIGHT:
    case VK_DOWN: return Move_Focus(dialog, focus, Direction::Forward);
    case VK_ESCAPE: Post_Message(dialog.Handle(), WM_COMMAND, kCommandCancel); return true;
    case VK_RETURN:
      Post_Message(dialog.Handle(), WM_COMMAND, button ? focus.ControlId() : kCommandOk);
      return true;
    default: break;
  }

  const bool isLetter = stroke.key >= 'A' && stroke.key <= 'Z';
  // A plain letter is a mnemonic only while a button has the focus; elsewhere it may be text being
  // typed and needs Alt. With Control it is left alone, even together with Alt.
  if (!isLetter || stroke.modifiers.control || !(stroke.modifiers.alt || button)) return false;
  MessageTarget* named = Find_Mnemonic(dialog, static_cast<char>(stroke.key));
  if (named) named->OnMnemonic();
  return named != nullptr;
}

}  // namespace kiv
