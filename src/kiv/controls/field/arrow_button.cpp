/*
 * Paints a small push button with an arrow on it, in one of two ways. A button with a face colour
 * of its own, while no skin is loaded, gets both its face and its arrow drawn here; otherwise both
 * are left to the widget's style. The same test settles the two halves, so they match. No state is
 * kept between calls.
 */
#include "kiv/controls/field/arrow_button.h"

#include <qdrawutil.h>

#include <QStyleOptionButton>
#include <QWidget>

#include "kiv/look/skin.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

constexpr int kSmallestArrow = 2;
constexpr int kLargestArrow = 4;

// Under a skin, or without colours of its own, the platform's style paints the button.
bool Paints_Itself(const ArrowButton& button) { return button.face && !Skin_Is_Loaded(); }

void Paint_Face(QPainter& painter, const QWidget& widget, const QRect& area,
                const ArrowButton& button) {
  if (Paints_Itself(button)) {
    const QBrush face(To_QColor(*button.face));
    return qDrawWinButton(&painter, area, widget.palette(), button.pressed, &face);
  }
  QStyleOptionButton option;
  option.initFrom(&widget);
  option.rect = area;
  // Drops the widget's focus, hover and other states, which the style would otherwise draw on the
  // button as well; only the enabled bit survives.
  option.state &= QStyle::State_Enabled;
  option.state |= button.pressed ? QStyle::State_Sunken : QStyle::State_Raised;
  widget.style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, &widget);
}

// Line by line from its tip, which keeps the edges sharp.
void Paint_Arrow(QPainter& painter, const QRect& area, Qt::ArrowType arrow, const QColor& colour) {
  // A third of the shorter side, held between the limits: a 16-pixel side gives 5, cut to 4, and
  // an 8-pixel side gives 2.
  const int depth =
      std::clamp(std::min(area.width(), area.height()) / 3, kSmallestArrow, kLargestArrow);
  const bool vertical = arrow == Qt::UpArrow || arrow == Qt::DownArrow;
  const bool tipFirst = arrow == Qt::UpArrow || arrow == Qt::LeftArrow;
  const QPoint centre = area.center();
  for (int line = 0; line < depth; ++line) {
    // Shifts the lines so that the arrow sits around the centre. With a depth of 4, a down arrow
    // has its one-pixel tip at +2 and its seven-pixel base at -1; an up arrow has its tip at -1
    // and its base at +2.
    const int along = (tipFirst ? line : depth - 1 - line) - (depth - 1) / 2;
    const int length = 2 * line + 1;
    painter.fillRect(vertical ? QRect(centre.x() - line, centre.y() + along, length, 1)
                              : QRect(centre.x() + along, centre.y() - line, 1, length),
                     colour);
  }
}

QStyle::PrimitiveElement Arrow_Element(Qt::ArrowType arrow) {
  switch (arrow) {
    case Qt::UpArrow: return QStyle::PE_IndicatorArrowUp;
    case Qt::LeftArrow: return QStyle::PE_IndicatorArrowLeft;
    case Qt::RightArrow: return QStyle::PE_IndicatorArrowRight;
    default: return QStyle::PE_IndicatorArrowDown;
  }
}

}  // namespace

void Paint_Arrow_Button(QPainter& painter, const QWidget& widget, const QRect& area,
                        const ArrowButton& button) {
  Paint_Face(painter, widget, area, button);
  // Only the arrow moves while the button is pressed; the face keeps the whole area.
  const QRect arrowArea = button.pressed ? area.translated(1, 1) : area;
  if (!Paints_Itself(button)) {
    QStyleOption option;
    option.initFrom(&widget);
    option.rect = arrowArea;
    option.state.setFlag(QStyle::State_Enabled, button.enabled);
    option.state.setFlag(QStyle::State_Sunken, button.pressed);
    return widget.style()->drawPrimitive(Arrow_Element(button.arrow), &option, &painter, &widget);
  }
  const SystemColour colour = button.enabled ? SystemColour::ButtonText : SystemColour::GrayText;
  Paint_Arrow(painter, arrowArea, button.arrow, To_QColor(System_Colour(colour)));
}

}  // namespace kiv
