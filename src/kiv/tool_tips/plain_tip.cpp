#include "kiv/tool_tips/plain_tip.h"

#include <QPainter>

#include "kiv/forms/ventana.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

enum Timer { kDelayTimer = 1, kAutoPopTimer, kLeaveTimer };

constexpr auto kLeavePeriod = std::chrono::milliseconds(100);
constexpr int kWidestText = 450;
constexpr int kPointerHeight = 20;
constexpr QMargins kMargins{5, 3, 5, 3};
constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextExpandTabs;

}  // namespace

void Our_CToolTip::AddTool(WindowHandle window, std::string_view text) {
  if (text.empty()) return RemoveTool(window);
  tools_[window] = text;
  if (window == pointedTool_ && isVisible()) PopUp();
}

void Our_CToolTip::RemoveTool(WindowHandle window) {
  tools_.erase(window);
  if (window == pointedTool_) PointAt(WindowHandle::None);
}

// Handles grow, so of windows that lie on each other this finds the upper one.
WindowHandle Our_CToolTip::ToolAt(Point onScreen) const {
  for (auto tool = tools_.rbegin(); tool != tools_.rend(); ++tool) {
    if (Tool_Rect(tool->first).Contains(onScreen)) return tool->first;
  }
  return WindowHandle::None;
}

void Our_CToolTip::Relay(const MouseInput& input) {
  const Point pointer = From_QPoint(form_.mapToGlobal(To_QPoint(input.position)));
  PointAt(ToolAt(pointer));
  if (input.message != WM_MOUSEMOVE) return PopDown();
  if (pointedTool_ == WindowHandle::None || spent_ || isVisible()) return;
  pointer_ = pointer;
  Set_Timer(Handle(), kDelayTimer, delay_);
}

void Our_CToolTip::PointAt(WindowHandle tool) {
  if (std::exchange(pointedTool_, tool) == tool) return;
  PopDown();
  spent_ = false;
  // The form hears nothing of a pointer that has left it.
  if (tool == WindowHandle::None) {
    Kill_Timer(Handle(), kLeaveTimer);
  } else {
    Set_Timer(Handle(), kLeaveTimer, kLeavePeriod);
  }
}

void Our_CToolTip::OnTimer(int id) {
  if (form_.IsBlocked() || ToolAt(Cursor_Position()) != pointedTool_) {
    PointAt(WindowHandle::None);
  } else if (id == kAutoPopTimer) {
    PopDown();
  } else if (id == kDelayTimer) {
    Kill_Timer(Handle(), kDelayTimer);
    Set_Timer(Handle(), kAutoPopTimer, autoPopTime_);
    PopUp();
  }
}

void Our_CToolTip::PopUp() {
  ColorRequestList requests;
  Request_Pair(requests, colours_, scheme::kToolTip, SystemColour::TipText,
               SystemColour::TipBackground);
  Resolve_Style({}, requests);

  shownText_ = To_QString(tools_.at(pointedTool_));
  const QRect text = fontMetrics().boundingRect({0, 0, kWidestText, 1}, kTextFlags, shownText_);
  const Size size = From_QSize(text.size().grownBy(kMargins));
  ShowAt(Rect::At({pointer_.x, pointer_.y + kPointerHeight}, size), Tool_Rect(pointedTool_));
}

void Our_CToolTip::PopDown() {
  Kill_Timer(Handle(), kDelayTimer);
  Kill_Timer(Handle(), kAutoPopTimer);
  spent_ = true;
  hide();
}

void Our_CToolTip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), To_QColor(colours_.back));
  PaintBorder(painter);
  painter.setPen(To_QColor(colours_.text));
  painter.drawText(QRect(kMargins.left(), kMargins.top(), kWidestText, height()), kTextFlags,
                   shownText_);
}

}  // namespace kiv
