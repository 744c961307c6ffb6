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
};

MouseMoveState& State() { return Immortal<MouseMoveState>(); }

}  // namespace

ClickRunning::ClickRunning() { ++State().clicksRunning; }

ClickRunning::~ClickRunning() { --State().clicksRunning; }

void Flush_Mouse_Moves() {
  if (State().clicksRunning == 0) return;
  Remove_Queued_Messages(WindowHandle::None, WM_MOUSEMOVE);
  QCoreApplication::removePostedEvents(nullptr, QEvent::MouseMove);
}

}  // namespace kiv
