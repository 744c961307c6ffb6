#include "kiv/toolkit/mouse_moves.h"

#include <QCoreApplication>
#include <QEvent>

#include "kiv/toolkit/immortal.h"
#include "kiv/toolkit/message.h"
#include "kiv/toolkit/message_numbers.h"

namespace kiv {
namespace {

struct MouseMoveState {
  int clicksRunning = 0;
  bool dropsMoves = false;  // set by a click, cleared once moves were dropped
};

MouseMoveState& State() { return Immortal<MouseMoveState>(); }

}  // namespace

ClickRunning::ClickRunning() {
  ++State().clicksRunning;
  State().dropsMoves = true;
}

ClickRunning::~ClickRunning() { --State().clicksRunning; }

// Qt's queue does not tell whether it held any; ours does.
void Flush_Mouse_Moves() {
  MouseMoveState& state = State();
  if (state.clicksRunning == 0 || !state.dropsMoves) return;
  QCoreApplication::removePostedEvents(nullptr, QEvent::MouseMove);
  if (Remove_Queued_Messages(WindowHandle::None, WM_MOUSEMOVE) > 0) state.dropsMoves = false;
}

}  // namespace kiv
