/*
 * Paints small pictures from code at the screen's pixel density. Grid_Picture picks the size and
 * the ink, prepares a transparent image and hands its painter to one of the drawing helpers, which
 * work in logical pixels and set the pen they need. Hovering changes at most the colour, not the
 * shape.
 */
#include "kiv/grid/grid_pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace kiv {
namespace {

constexpr int kButtonPictureSize = 13;
constexpr int kMarkSize = 9;
constexpr int kPointerSize = 10;

const QColor kInk(64, 72, 84);
const QColor kFaint(176, 182, 190);
const QColor kAccent(0, 104, 190);
const QColor kSheetGreen(24, 124, 72);

void Draw_Table(QPainter& painter, const QColor& ink, bool withRows) {
  painter.setPen(ink);
  painter.setBrush(Qt::white);
  // Coordinates on half pixels put a one-pixel outline on whole pixels, which keeps it sharp: this
  // one covers columns 0 to 12 and rows 1 to 11 of the 13 by 13 picture.
  painter.drawRect(QRectF(0.5, 1.5, 12, 10));
  painter.fillRect(QRectF(0, 1, 13, 3), ink);
  for (qreal x : {4.5, 8.5}) painter.drawLine(QLineF(x, 2, x, 11));
  if (withRows) painter.drawLine(QLineF(1, 7.5, 12, 7.5));
}

void Draw_Chevrons(QPainter& painter, const QColor& ink, qreal direction) {
  painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // With direction 1 the first chevron runs from x 3 to its tip at 6 and points right; with -1 it
  // runs from 6 to 3 and points left.
  const qreal reach = 1.5 * direction;
  for (qreal x : {4.5, 8.5}) {
    painter.drawPolyline(QPolygonF({{x - reach, 3}, {x + reach, 6.5}, {x - reach, 10}}));
  }
}

void Draw_Arrow(QPainter& painter, const QColor& ink, bool up) {
  const qreal tip = up ? 1.5 : 6.5;
  const qreal base = up ? 6.5 : 1.5;
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawPolygon(QPolygonF({{0.5, base}, {8.5, base}, {4.5, tip}}));
}

// A box with a plus for Collapsed, a minus for Expanded and nothing for OnlyRow, whose outline
// stays faint even under the mouse.
void Draw_Node(QPainter& painter, const QColor& ink, GridPicture picture) {
  painter.setPen(picture == GridPicture::OnlyRow ? kFaint : ink);
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(0.5, 0.5, 8, 8));
  if (picture != GridPicture::OnlyRow) painter.fillRect(QRectF(2, 4, 5, 1), ink);
  if (picture == GridPicture::Collapsed) painter.fillRect(QRectF(4, 2, 1, 5), ink);
}

// A small filled triangle pointing the given way, in a 10 by 10 box.
void Draw_Pointer(QPainter& painter, const QColor& ink, GridPicture picture) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  switch (picture) {
    case GridPicture::ColumnUp: painter.drawPolygon(QPolygonF({{1, 7}, {9, 7}, {5, 2}})); break;
    case GridPicture::ColumnDown: painter.drawPolygon(QPolygonF({{1, 3}, {9, 3}, {5, 8}})); break;
    case GridPicture::ColumnAdd: painter.drawPolygon(QPolygonF({{7, 1}, {7, 9}, {2, 5}})); break;
    default: painter.drawPolygon(QPolygonF({{3, 1}, {3, 9}, {8, 5}})); break;
  }
}

}  // namespace

GridImage Grid_Picture(GridPicture picture, bool hovered) {
  // The sizes rely on the order of GridPicture: 13 up to FewerColumns, 10 from ColumnUp on, and 9
  // between them. A new picture must stand in the range of its size.
  const int size = picture <= GridPicture::FewerColumns ? kButtonPictureSize
                   : picture >= GridPicture::ColumnUp   ? kPointerSize
                                                        : kMarkSize;
  const qreal density = qApp->devicePixelRatio();
  // At a density of 2 a 13 by 13 picture gets 26 by 26 real pixels. The ratio has to be set before
  // the painter starts, which then scales the logical coordinates by it.
  QImage image(QSize(size, size) * density, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(density);
  image.fill(Qt::transparent);

  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink = hovered ? kAccent : kInk;
  const QColor faint = hovered ? kAccent : kFaint;
  switch (picture) {
    case GridPicture::Export: Draw_Table(painter, hovered ? kAccent : kSheetGreen, true); break;
    case GridPicture::ChooseColumns: Draw_Table(painter, ink, false); break;
    case GridPicture::MoreColumns: Draw_Chevrons(painter, ink, 1); break;
    case GridPicture::FewerColumns: Draw_Chevrons(painter, ink, -1); break;
    case GridPicture::SortUp: Draw_Arrow(painter, faint, true); break;
    case GridPicture::SortDown: Draw_Arrow(painter, faint, false); break;
    case GridPicture::ActiveSortUp: Draw_Arrow(painter, ink, true); break;
    case GridPicture::ActiveSortDown: Draw_Arrow(painter, ink, false); break;
    case GridPicture::Collapsed:
    case GridPicture::Expanded:
    case GridPicture::OnlyRow: Draw_Node(painter, ink, picture); break;
    case GridPicture::ColumnUp:
    case GridPicture::ColumnDown:
    case GridPicture::ColumnAdd:
    case GridPicture::ColumnRemove: Draw_Pointer(painter, ink, picture); break;
  }
  // The painter must let go of the image before it is moved into the shared one.
  painter.end();
  return std::make_shared<const QImage>(std::move(image));
}

}  // namespace kiv
