#include "kiv/tool_tips/custom_tip.h"

#include <QMouseEvent>
#include <QPainter>

#include "kiv/forms/ventana.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

enum Timer { kCleanUpTimer = 248, kWatchTimer = 249, kHoverTimer = 251 };

constexpr auto kCleanUpPeriod = std::chrono::milliseconds(200);
constexpr auto kWatchPeriod = std::chrono::milliseconds(100);
constexpr int kUsualSeconds = 5;
constexpr int kIndent = 20;  // from the tool's edge
constexpr int kGap = 2;
constexpr WindowHandle kRectangleTool = WindowHandle::None;

}  // namespace

void CustomToolTipPlain::AddTool(WindowHandle window, std::string_view text, int seconds,
                                 int delay) {
  if (window == kRectangleTool) return;
  Register({.window = window, .text = std::string(text), .seconds = seconds}, delay);
  if (current_ != window || text == shownText_) return;
  if (text.empty()) return Close();
  Show(tools_.back());
}

void CustomToolTipPlain::AddRectTool(const CustomTipRequest& request) {
  const Tool* before = Find(kRectangleTool);
  const bool same = before && before->area == request.area && before->text == request.text;
  if (current_ == kRectangleTool && !same) Close();
  Register({kRectangleTool, request.area, request.text, request.seconds}, request.delay);
  Relay({}, /*showNow=*/true);
  Set_Timer(Handle(), kCleanUpTimer, kCleanUpPeriod);
}

void CustomToolTipPlain::Register(Tool tool, int delay) {
  if (delay >= 0) delayOverride_ = std::chrono::milliseconds(delay);
  Forget(tool.window);
  tools_.push_back(std::move(tool));
}

void CustomToolTipPlain::Forget(WindowHandle window) {
  std::erase_if(tools_, [window](const Tool& tool) { return tool.window == window; });
}

const CustomToolTipPlain::Tool* CustomToolTipPlain::Find(WindowHandle window) const {
  const auto tool = std::ranges::find(tools_, window, &Tool::window);
  return tool == tools_.end() ? nullptr : &*tool;
}

std::string CustomToolTipPlain::GetToolText(WindowHandle window) const {
  const Tool* tool = window == kRectangleTool ? nullptr : Find(window);
  return tool ? tool->text : "";
}

Rect CustomToolTipPlain::ScreenRect(const Tool& tool) const {
  if (tool.window != kRectangleTool) return Tool_Rect(tool.window);
  if (!form_.isVisible()) return {};
  const QPoint origin = form_.mapToGlobal(QPoint());
  return tool.area.MovedBy(origin.x(), origin.y());
}

void CustomToolTipPlain::Relay(std::chrono::milliseconds delay, bool showNow) {
  const Point pointer = Cursor_Position();
  if (std::exchange(relayedPointer_, pointer) != pointer) ++movements_;
  if (showNow) return CheckHover(true);
  Set_Timer(Handle(), kHoverTimer, delayOverride_.value_or(delay));
}

// One movement is not enough: a window that opens under the pointer reports that much.
void CustomToolTipPlain::CheckHover(bool showNow) {
  Kill_Timer(Handle(), kHoverTimer);
  const Point pointer = Cursor_Position();
  if (!showNow && (movements_ <= 1 || pointer != relayedPointer_)) return;
  if (form_.IsBlocked() || (closedAtRestingPoint_ && pointer == restingPoint_)) return;

  const auto tool = std::ranges::find_if(
      tools_, [&](const Tool& candidate) { return ScreenRect(candidate).Contains(pointer); });
  if (tool != tools_.end() && current_ != tool->window && !tool->text.empty()) Show(*tool);
}

void CustomToolTipPlain::Show(const Tool& tool) {
  current_ = tool.window;
  shownText_ = tool.text;
  picture_ = Render_Tip(tool.text);
  const Rect under = ScreenRect(tool);
  const int left =
      picture_.alignsRight ? under.right - picture_.size.width - kIndent : under.left + kIndent;
  ShowAt(Rect::At({left, under.bottom + kGap}, picture_.size), under);

  displayTime_ = std::chrono::seconds(tool.seconds < 0 ? kUsualSeconds : tool.seconds);
  restingPoint_ = Cursor_Position();
  restingTime_ = {};
  pointerHasLeft_ = closedAtRestingPoint_ = false;
  Set_Timer(Handle(), kWatchTimer, kWatchPeriod);
}

void CustomToolTipPlain::Close() {
  Kill_Timer(Handle(), kWatchTimer);
  current_.reset();
  hide();
}

void CustomToolTipPlain::CloseUntilPointerMoves() {
  Close();
  movements_ = 0;
  restingPoint_ = Cursor_Position();
  closedAtRestingPoint_ = true;
}

bool CustomToolTipPlain::Dismiss() {
  if (!current_) return false;
  CloseUntilPointerMoves();
  return true;
}

void CustomToolTipPlain::OnTimer(int id) {
  if (id == kHoverTimer) CheckHover(false);
  if (id == kWatchTimer && current_) CheckLeaving();
  if (id == kWatchTimer && current_) CountRestingTime();
  if (id == kCleanUpTimer && !current_) {
    Forget(kRectangleTool);
    Kill_Timer(Handle(), kCleanUpTimer);
  }
}

// The pointer has one period to cross the gap between the tool and the tip.
void CustomToolTipPlain::CheckLeaving() {
  const Rect tool = ScreenRect(*Find(*current_));
  const Point pointer = Cursor_Position();
  const bool away = !tool.Contains(pointer) && !geometry().contains(To_QPoint(pointer));
  const bool stayedAway = std::exchange(pointerHasLeft_, away) && away;
  if (stayedAway || tool.IsEmpty() || form_.IsBlocked()) Close();
}

void CustomToolTipPlain::CountRestingTime() {
  const Point pointer = Cursor_Position();
  const bool rests = std::exchange(restingPoint_, pointer) == pointer;
  restingTime_ = rests ? restingTime_ + kWatchPeriod : std::chrono::milliseconds{};
  if (displayTime_.count() != 0 && restingTime_ > displayTime_) CloseUntilPointerMoves();
}

void CustomToolTipPlain::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_.image);
  PaintBorder(painter);
}

void CustomToolTipPlain::mouseReleaseEvent(QMouseEvent* event) {
  const Point at = From_QPoint(event->position().toPoint());
  if (event->button() == Qt::LeftButton && picture_.closeButton.Contains(at)) Dismiss();
}

}  // namespace kiv
