/*
 * Translates Qt's screens and widget positions into the toolkit's rectangles. Qt reports a
 * window's size without its frame, so the frame margins are added, taken from the window when it
 * is exposed and otherwise from the last one measured. The monitor queries ask Qt afresh on each
 * call and build on Monitors, which puts the primary one first.
 */
#include "kiv/toolkit/screen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <limits>

#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

FrameMargins lastSeenFrame = kNominalFrame;

// The shared area when they meet; otherwise the squared gap, negated.
int64_t Closeness(const Rect& a, const Rect& b) {
  // A larger result is nearer. Gaps of 3 across and 4 down give -25, touching edges give 0, and
  // any real overlap is positive. The 64-bit operands keep the differences from overflowing.
  const int64_t across = int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
  const int64_t down = int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
  if (across > 0 && down > 0) return across * down;
  const int64_t gapAcross = std::min<int64_t>(across, 0);
  const int64_t gapDown = std::min<int64_t>(down, 0);
  return -(gapAcross * gapAcross + gapDown * gapDown);
}

}  // namespace

FrameMargins Frame_Margins_Of(const QWidget& window) {
  if (window.windowFlags().testFlag(Qt::FramelessWindowHint) ||
      window.windowFlags().testFlag(Qt::Popup)) {
    return {};
  }
  // Before the window is exposed its margins are not yet reliable, so the remembered ones are
  // returned.
  if (const QWindow* surface = window.windowHandle(); surface && surface->isExposed()) {
    const QMargins margins = surface->frameMargins();
    lastSeenFrame = {margins.left(), margins.top(), margins.right(), margins.bottom()};
  }
  return lastSeenFrame;
}

Rect Screen_Rect_Of(const QWidget& widget) {
  if (!widget.isWindow()) return From_QRect({widget.mapToGlobal(QPoint()), widget.size()});
  // A window's pos() includes the frame but its size() does not. With the nominal frame, a client
  // area of 200 by 100 gives 206 by 129.
  return From_QRect({widget.pos(), widget.size() + To_QSize(Frame_Margins_Of(widget).Extent())});
}

Point Cursor_Position() { return From_QPoint(QCursor::pos()); }

std::vector<Monitor> Monitors() {
  std::vector<Monitor> monitors;
  for (const QScreen* screen : QGuiApplication::screens()) {
    monitors.push_back({From_QRect(screen->geometry()), From_QRect(screen->availableGeometry()),
                        screen == QGuiApplication::primaryScreen()});
  }
  std::ranges::stable_partition(monitors, &Monitor::primary);
  return monitors;
}

Monitor Nearest_Monitor(const Rect& rect) {
  const std::vector<Monitor> monitors = Monitors();
  // Without any screen the rectangle serves as its own monitor, so callers always get one.
  if (monitors.empty()) return {rect, rect, true};
  return *std::ranges::max_element(
      monitors, {}, [&](const Monitor& monitor) { return Closeness(monitor.bounds, rect); });
}

Rect Virtual_Screen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? From_QRect(screen->virtualGeometry()) : Rect{};
}

VerticalSpan Get_Monitors_Vertical_Span(const Rect& rect) {
  // Callers add small margins to these, which must not overflow.
  constexpr int kHeadroom = 16;
  // The start values are upside down, so the first overlapping monitor replaces both. If none
  // does, 15 can still be added to top and 16 taken from bottom.
  VerticalSpan span{.top = std::numeric_limits<int>::max() - (kHeadroom - 1),
                    .bottom = std::numeric_limits<int>::min() + kHeadroom};
  for (const Monitor& monitor : Monitors()) {
    // Edges that only touch do not count: a work area ending at 1920 is skipped for a rectangle
    // starting there.
    if (monitor.workArea.right <= rect.left || monitor.workArea.left >= rect.right) continue;
    span.top = std::min(span.top, monitor.workArea.top);
    span.bottom = std::max(span.bottom, monitor.workArea.bottom);
  }
  return span;
}

}  // namespace kiv
