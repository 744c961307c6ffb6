/*
 * Draws a cell in layers that are called separately: the content, the right and bottom lines, and
 * a frame. Paint_Cell_Content shrinks one rectangle as it goes: the spin, the sort mark and an
 * image at either side take their room from it, and the text gets what is left, so the order of
 * these steps matters. It restores the painter at the end, while the lines and the frame may leave
 * their own pen or brush in it.
 */
#include "kiv/grid/cell_painter.h"

#include <QImage>
#include <QPainter>

#include "kiv/look/named_font.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr int kSortMarkSize = 9;
constexpr int kSortMarkInset = 2;
constexpr int kSortMarkRise = 3;

// The values of GridPen::style for broken lines. 0 is a solid line, and so is a number that is not
// listed here.
enum PenStyle : uint8_t {
  kDashed = 1,
  kAlternating = 2,
  kDashDot = 3,
  kDashDotDot = 4,
  kDotted = 7
};

// The pen is one pixel wide whatever pen.width says, because the callers repeat the line instead.
// Flat caps keep each dash to its length; Qt's default square caps would fill the one-pixel gaps
// of kAlternating.
QPen To_QPen(const GridPen& pen) {
  QPen result(To_QColor(pen.colour), 1, Qt::SolidLine, Qt::FlatCap);
  switch (pen.style) {
    case kDashed: result.setStyle(Qt::DashLine); break;
    case kAlternating: result.setDashPattern({1, 1}); break;
    case kDashDot: result.setStyle(Qt::DashDotLine); break;
    case kDashDotDot: result.setStyle(Qt::DashDotDotLine); break;
    case kDotted: result.setStyle(Qt::DotLine); break;
    default: break;
  }
  return result;
}

// Draws the line and its repetitions, each `inwards` from the one before.
void Paint_Edge(QPainter& painter, QLine line, QPoint inwards, const GridPen& pen, Colour usual) {
  // Invisible also counts as a pen, so it has to leave before the next line, which gives a cell
  // without a pen one solid line in the usual colour.
  if (pen.kind == GridPen::Kind::Invisible) return;
  const GridPen drawn = pen ? pen : GridPen{.colour = usual};
  for (int i = 0; i < drawn.width; ++i, line.translate(inwards)) {
    if (drawn.style == 0) {
      // QRect takes in both end points, so a right edge from (99, 0) to (99, 19) fills 1 by 20
      // pixels. With a width of 3 the loop fills columns 99, 98 and 97.
      painter.fillRect(QRect(line.p1(), line.p2()), To_QColor(drawn.colour));
    } else {
      painter.setPen(To_QPen(drawn));
      painter.drawLine(line);
    }
  }
}

// Takes the image's room out of `area`.
void Paint_Image(QPainter& painter, QRect& area, const QImage& image, const CellLook& look) {
  QSize size = image.deviceIndependentSize().toSize();
  // Only the height is fitted: 32 by 32 in an area 16 high becomes 16 by 16, while a picture that
  // is too wide is left to the clipping.
  if (!look.imageKeepsSize && size.height() > area.height()) {
    size.scale(size.width(), area.height(), Qt::KeepAspectRatio);
  }
  QRect place({0, area.top() + (area.height() - size.height()) / 2}, size);
  switch (look.imagePlace) {
    // A centred image leaves the area as it is, so text is drawn over it.
    case ImagePlace::Centre: place.moveLeft(area.left() + (area.width() - size.width()) / 2); break;
    case ImagePlace::Right:
      place.moveRight(area.right());
      area.setRight(place.left() - kCellPadding);
      break;
    default: place.moveLeft(area.left()); area.setLeft(place.right() + 1 + kCellPadding);
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(place, image);
}

void Paint_Spin(QPainter& painter, const QRect& place) {
  painter.fillRect(place, To_QColor(System_Colour(SystemColour::ButtonFace)));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(To_QColor(System_Colour(SystemColour::ButtonText)));
  const QPointF centre = QRectF(place).center();
  for (const qreal direction : {-1, 1}) {
    painter.drawPolygon(QPolygonF({{-3, 2 * direction}, {3, 2 * direction}, {0, 5 * direction}})
                            .translated(centre));
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
}

int Text_Flags(const CellLook& look) {
  const CellAlignment alignment = look.alignment;
  const int horizontal = alignment & kCellRight    ? Qt::AlignRight
                         : alignment & kCellCentre ? Qt::AlignHCenter
                                                   : Qt::AlignLeft;
  const int vertical = alignment & kCellBottom   ? Qt::AlignBottom
                       : alignment & kCellMiddle ? Qt::AlignVCenter
                                                 : Qt::AlignTop;
  return horizontal | vertical | (look.multiLine ? Qt::TextWordWrap : Qt::TextSingleLine);
}

void Paint_Text(QPainter& painter, const QRect& area, const ShownCell& cell, Colour colour) {
  const CellLook& look = cell.look;
  // The blanks that align a number for sorting take no room on the screen.
  QString text = To_QString(look.alignment & kCellLeft ? Trim_Right(cell.text) : Trim(cell.text));
  if (text.isEmpty()) return;
  painter.setFont(look.font->font);
  painter.setPen(To_QColor(colour));
  // A number that lost its first digits unnoticed would be another number.
  if (!look.multiLine && (look.ellipsis || (look.alignment & kCellRight))) {
    // The ellipsis replaces the start of right-aligned text, so the last digits stay. Text may run
    // 3 pixels into the padding before it is shortened.
    const auto side = look.alignment & kCellRight ? Qt::ElideLeft : Qt::ElideRight;
    text = painter.fontMetrics().elidedText(text, side, area.width() + kCellPadding);
  }
  // TextDontClip lets the text leave its area; the clip set in Paint_Cell_Content cuts it at the
  // cell's edge.
  painter.drawText(area.translated(To_QPoint(look.textOffset)), Text_Flags(look) | Qt::TextDontClip,
                   text);
}

}  // namespace

// The mark stands on the side away from the text. In a cell from 0 to 100 with its bottom at 20 it
// starts at 89, or at 2 if the text is right-aligned, and its top is at 8.
Rect Sort_Mark_Rect(const Rect& cell, CellAlignment alignment) {
  const int left = alignment & kCellRight ? cell.left + kSortMarkInset
                                          : cell.right - kSortMarkInset - kSortMarkSize;
  return Rect::At({left, cell.bottom - kSortMarkRise - kSortMarkSize},
                  {kSortMarkSize, kSortMarkSize});
}

void Paint_Cell_Content(QPainter& painter, const Rect& rect, const ShownCell& cell, CellState state,
                        const GridStyle& style) {
  const CellLook& look = cell.look;
  const QRect inside = To_QRect(rect).adjusted(0, 0, -kBorderSize, -kBorderSize);
  QRect area = inside.adjusted(kCellPadding, kBorderSize, -kCellPadding, -kBorderSize);
  painter.save();
  painter.setClipRect(inside, Qt::IntersectClip);
  if (look.spin) {
    Paint_Spin(painter, inside.adjusted(inside.width() - kSpinWidth, 0, 0, 0));
    area.setRight(area.right() - kSpinWidth);
  }
  if (cell.sortMark) {
    const GridImages& arrows =
        cell.sortMark->descending ? style.sortImages.down : style.sortImages.up;
    const GridImage& arrow = arrows.For(cell.sortMark->active, state.hovered);
    if (arrow) painter.drawImage(To_QRect(Sort_Mark_Rect(rect, look.alignment)), *arrow);
    const bool onLeft = look.alignment & kCellRight;
    area.adjust(onLeft ? kSortMarkSize : 0, 0, onLeft ? 0 : -kSortMarkSize, 0);
  }
  if (const GridImage& image = look.images.For(state.highlighted, state.hovered)) {
    Paint_Image(painter, area, *image, look);
  }
  Paint_Text(painter, area, cell, state.highlighted ? look.highlightText : look.text);
  painter.restore();
}

void Paint_Cell_Lines(QPainter& painter, const Rect& rect, const CellLook& look, Colour usual) {
  const QRect cell = To_QRect(rect);
  // What is painted later covers the corner. The right edge is painted once, before the bottom one
  // if it has no pen and after it if it has, so its pen also wins over a bottom pen.
  auto right = [&] {
    Paint_Edge(painter, {cell.topRight(), cell.bottomRight()}, {-1, 0}, look.rightPen, usual);
  };
  // At the corner, a line that was asked for wins over the ordinary one.
  if (!look.rightPen) right();
  Paint_Edge(painter, {cell.bottomLeft(), cell.bottomRight()}, {0, -1}, look.bottomPen, usual);
  if (look.rightPen) right();
}

void Paint_Frame(QPainter& painter, const Rect& rect, const GridPen& pen) {
  if (pen.kind != GridPen::Kind::Line) return;
  painter.setPen(To_QPen(pen));
  painter.setBrush(Qt::NoBrush);
  // With a one-pixel pen drawRect covers one pixel more than the size it is given, hence the extra
  // -1: in 100 by 20 the first ring is given 99 by 19 and ends on the last pixel.
  for (int i = 0; i < pen.width; ++i)
    painter.drawRect(To_QRect(rect).adjusted(i, i, -i - 1, -i - 1));
}

}  // namespace kiv
