// The border between the run-time's own types and Qt's.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <string>
#include <string_view>

#include "kiv/toolkit/colour.h"
#include "kiv/toolkit/geometry.h"

namespace kiv {

// From and to Windows-1252. A character that the code page lacks becomes '?'.
QString To_QString(std::string_view text);
std::string From_QString(const QString& text);

inline QColor To_QColor(Colour colour) {
  return {Red_Of(colour), Green_Of(colour), Blue_Of(colour)};
}
inline Colour From_QColor(const QColor& colour) {
  return Rgb(colour.red(), colour.green(), colour.blue());
}

inline QPoint To_QPoint(Point point) { return {point.x, point.y}; }
inline Point From_QPoint(QPoint point) { return {point.x(), point.y()}; }

inline QSize To_QSize(Size size) { return {size.width, size.height}; }
inline Size From_QSize(QSize size) { return {size.width(), size.height()}; }

inline QRect To_QRect(const Rect& rect) {
  return {rect.left, rect.top, rect.Width(), rect.Height()};
}
inline Rect From_QRect(const QRect& rect) {
  return Rect::At(From_QPoint(rect.topLeft()), From_QSize(rect.size()));
}

}  // namespace kiv
