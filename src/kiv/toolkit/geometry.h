// Points, sizes and rectangles in logical pixels (96 to the inch), and the fixed metrics that
// window definitions are laid out against.
#pragma once

namespace kiv {

inline constexpr int kPixelsPerInch = 96;
inline constexpr int kBorderSize = 1;
inline constexpr int kEdgeSize = 2;
inline constexpr int kDialogFrameSize = 3;
inline constexpr int kScrollBarSize = 17;
inline constexpr int kDialogBaseHeight = 16;

struct Point {
  int x = 0;
  int y = 0;

  friend bool operator==(Point, Point) = default;
};

struct Size {
  int width = 0;
  int height = 0;

  friend bool operator==(Size, Size) = default;
};

// Unlike QRect's, the right and bottom edges lie just outside the rectangle.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static constexpr Rect At(Point origin, Size size) {
    return {origin.x, origin.y, origin.x + size.width, origin.y + size.height};
  }

  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr Point TopLeft() const { return {left, top}; }
  constexpr Size Extent() const { return {Width(), Height()}; }
  constexpr bool IsEmpty() const { return right <= left || bottom <= top; }

  constexpr bool Contains(Point point) const {
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  }
  constexpr bool Meets(const Rect& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
  constexpr Rect MovedBy(int dx, int dy) const {
    return {left + dx, top + dy, right + dx, bottom + dy};
  }

  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace kiv
