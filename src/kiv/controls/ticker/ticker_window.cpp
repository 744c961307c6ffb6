/*
 * Passes timer ticks, keys and mouse actions to the owning ticker and paints from its surface. The
 * program's procedures are asked first, and their answers decide whether the text pauses and
 * whether a key or a click has any further effect.
 */
#include "kiv/controls/ticker/ticker_window.h"

#include <QMouseEvent>
#include <QPainter>

#include "kiv/controls/ticker/ticker.h"
#include "kiv/forms/ventana.h"
#include "kiv/toolkit/key_map.h"
#include "kiv/toolkit/loop.h"

namespace kiv {

Our_CTicker::Our_CTicker(QWidget* parent, CVentanaControlTicker& owner)
    : QWidget(parent), MessageTarget(this, owner.Id()), owner_(owner) {
  setAccessibleName("QTicker");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::ArrowCursor);
  // Without tracking, moves arrive only while a button is held, and the pointer's entry would go
  // unnoticed.
  setMouseTracking(true);
}

std::optional<int64_t> Our_CTicker::OnMessage(Message& message) {
  if (message.number == VWM_REFRESH_LABEL) {
    owner_.Redisplay();
    // The window may be gone after the redisplay, so it is painted only while alive.
    if (IsAlive()) Paint_Now(*this);
    return 1;
  }
  if (message.number != VWM_SET_STYLE) return std::nullopt;
  const auto* style = message.Payload<std::string>();
  if (style) owner_.UseFontStyle(*style);
  return style != nullptr;
}

void Our_CTicker::OnTimer(int) {
  if (!paused_) owner_.Tick();
}

bool Our_CTicker::PreTranslateKey(KeyStroke& stroke, MessageTarget&) {
  if (stroke.IsModifierKey() || stroke.key == VK_NONE) return false;
  const KeyCode code = Compose_Key_Code(stroke.key);
  if (Is_Handled(owner_.FireEvent(code))) return true;
  // Of the keys the ticker leaves unhandled, only Enter is offered to the Ventana.
  return stroke.key == VK_RETURN && Is_Handled(owner_.GetVentana().DispatchKey(code));
}

bool Our_CTicker::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      OnButton(Mouse_Message_Of(static_cast<QMouseEvent&>(*event)));
      return true;
    case QEvent::MouseMove:
      if (!std::exchange(tracking_, true)) {
        // Fired once per visit. tracking_ is read after the procedure has run: if the pointer left
        // meanwhile, Leave has cleared it, and the text must not stay paused with nothing to
        // release it.
        paused_ = owner_.FireEvent(kEventTickerEntered) == kKeyTaken && tracking_;
      }
      return true;
    case QEvent::Leave: tracking_ = paused_ = false; return true;
    default: return QWidget::event(event);
  }
}

void Our_CTicker::OnButton(uint32_t message) {
  // The range covers the left and right buttons; messages of other buttons are dropped.
  if (message < WM_LBUTTONDOWN || message > WM_RBUTTONDBLCLK) return;
  const bool taken = Is_Handled(owner_.FireEvent(static_cast<KeyCode>(message)));
  if (!taken && message == WM_LBUTTONUP) owner_.FireEvent(kEventClick);
}

void Our_CTicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  owner_.Surface().Paint(painter);
}

}  // namespace kiv
