// Where windows are on the monitors. All rectangles are in screen coordinates.
#pragma once

#include <vector>

#include "kiv/toolkit/geometry.h"

class QWidget;

namespace kiv {

// What the window manager draws around a client area.
struct FrameMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  Size Extent() const { return {left + right, top + bottom}; }
};

// Stands in for the real frame in stored rectangles, so that they come back exactly as they were
// under any window manager, before it has said how thick its frame is.
inline constexpr FrameMargins kNominalFrame{3, 26, 3, 3};

// The real margins once the window is on the screen; until then those of the last one that was.
FrameMargins Frame_Margins_Of(const QWidget& window);

// Includes the frame of a top-level window.
Rect Screen_Rect_Of(const QWidget& widget);

Point Cursor_Position();

struct Monitor {
  Rect bounds;
  Rect workArea;
  bool primary = false;
};

// The primary one first.
std::vector<Monitor> Monitors();
Monitor Nearest_Monitor(const Rect& rect);
// The rectangle around all monitors.
Rect Virtual_Screen();

struct VerticalSpan {
  int top;
  int bottom;
};

// The reach of the work areas that overlap the rectangle horizontally; upside down when none does.
VerticalSpan Get_Monitors_Vertical_Span(const Rect& rect);

}  // namespace kiv
