/*
 * Places a tip and draws its frame; the tool's rectangle picks the monitor that the wanted place
 * is fitted to.
 */
#include "kiv/tool_tips/tip_window.h"

#include <QPainter>

#include "kiv/toolkit/qt_conversions.h"
#include "kiv/toolkit/screen.h"

namespace kiv {

TipWindow::TipWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::WindowDoesNotAcceptFocus), MessageTarget(this) {
  setAttribute(Qt::WA_ShowWithoutActivating);
}

void TipWindow::ShowAt(const Rect& wanted, const Rect& tool) {
  setGeometry(To_QRect(Keep_On_Monitor(wanted, Nearest_Monitor(tool).bounds)));
  update();
  show();
  raise();
}

void TipWindow::PaintBorder(QPainter& painter) const {
  painter.setPen(To_QColor(System_Colour(SystemColour::WindowFrame)));
  // Half a pixel inward, so that the one-pixel pen covers the outermost pixels.
  painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

Rect Tool_Rect(WindowHandle window) {
  const MessageTarget* tool = Find_Target(window);
  const bool shows = tool && tool->Widget().isVisible() && !tool->Widget().window()->isMinimized();
  return shows ? Screen_Rect_Of(tool->Widget()) : Rect{};
}

Rect Keep_On_Monitor(const Rect& tip, const Rect& monitor) {
  Point corner = tip.TopLeft();
  // On a monitor from 0 to 1920, a tip from 1900 to 2000 starts at 1920 - 100 - 1 = 1819. The
  // maxima below let a tip larger than the monitor keep its top left corner in view.
  if (tip.right > monitor.right) corner.x = monitor.right - tip.Width() - kBorderSize;
  if (tip.bottom > monitor.bottom) corner.y = monitor.bottom - tip.Height();
  return Rect::At({std::max(corner.x, monitor.left), std::max(corner.y, monitor.top)},
                  tip.Extent());
}

}  // namespace kiv
