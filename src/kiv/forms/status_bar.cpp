#include "kiv/forms/status_bar.h"

#include <QPainter>

#include "kiv/forms/ventana.h"
#include "kiv/look/named_font.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

constexpr int kFrameElement = 10;
constexpr int kVerticalPadding = 3;
constexpr int kClockPadding = 4;
constexpr Colour kRgbMask = 0x00FFFFFF;

}  // namespace

Our_CStatusBar::Our_CStatusBar(Ventana& owner) : QWidget(&owner), owner_(owner) {
  setFont(owner.GetFont().font);
  resize(owner.width(), fontMetrics().height() + 2 * kVerticalPadding);
  ResolveColours();
}

void Our_CStatusBar::SetClockText(std::string_view text) {
  clock_ = To_QString(text);
  update(ClockRect());
}

void Our_CStatusBar::ResolveColours() {
  Resolve_Style({}, {{SystemColour::Desktop, kFrameElement, ColourVariant::First, &frameColour_}});
  frameColour_ &= kRgbMask;
  update();
}

QRect Our_CStatusBar::ClockRect() const {
  const int clockWidth = fontMetrics().horizontalAdvance(" 99:99:99 ") + 2 * kClockPadding;
  return {width() - clockWidth, 0, clockWidth, height()};
}

void Our_CStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), To_QColor(owner_.BackColour()));
  const QRect clock = ClockRect();
  if (owner_.IsAppBar()) {
    painter.setPen(To_QColor(frameColour_));
    painter.drawRect(clock.adjusted(0, kEdgeSize, -kEdgeSize, -kEdgeSize));
  } else {
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
    painter.drawLine(clock.left(), kVerticalPadding, clock.left(), height() - kVerticalPadding);
  }
  painter.setPen(To_QColor(owner_.TextColour()));
  painter.drawText(clock, Qt::AlignCenter, clock_.trimmed());
}

}  // namespace kiv
