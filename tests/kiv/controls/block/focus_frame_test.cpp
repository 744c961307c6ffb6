// The frame that a table's own pen draws around its current cell.

#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/qt_conversions.h"
#include "table_fixture.h"

namespace kiv::builder {
namespace {

constexpr QColor kFramed(200, 0, 0);

// The rightmost and lowest pixels of the frame in the cell.
QPoint Frame_Corner(const QImage& image, const Rect& cell) {
  QPoint corner(-1, -1);
  for (int y = cell.top; y < cell.bottom; ++y) {
    for (int x = cell.left; x < cell.right; ++x) {
      if (image.pixelColor(x, y) != kFramed) continue;
      corner.setX(std::max(corner.x(), x));
      corner.setY(std::max(corner.y(), y));
    }
  }
  return corner;
}

// The frame keeps clear, on the right, of the widest separator between the table's sources,
// whichever cell it is in.
TEST(FocusFrame, KeepsTheWidthOfTheWidestSeparatorFreeOnTheRight) {
  OrderTable t;
  t.Fill();
  t.Start();
  t.Click(0, 1);
  ASSERT_EQ(t.Grid().CurrentRow(), 1);
  const Rect cell = t.Grid().CellRect(t.Grid().CurrentColumn(), 1);
  auto cornerWith = [&](int separatorWidth, std::string_view name) {
    t.app->Do([&] {
      GridStyle& style = t.Grid().Style();
      style.focusPen = {.kind = GridPen::Kind::Line, .colour = From_QColor(kFramed)};
      style.segments[0].separator = {};
      if (separatorWidth > 0) {
        style.segments[0].separator = {.kind = GridPen::Kind::Line,
                                       .width = static_cast<uint8_t>(separatorWidth)};
      }
      Set_Focus(t.Grid().Handle());
    });
    return Frame_Corner(t.app->Screenshot(t.Grid(), name), cell);
  };
  const QPoint alone = cornerWith(0, "focus-frame");
  ASSERT_GT(alone.x(), cell.left);
  const QPoint beside = cornerWith(3, "focus-frame-separated");
  EXPECT_EQ(beside.x(), alone.x() - 3);
  EXPECT_EQ(beside.y(), alone.y());
}

}  // namespace
}  // namespace kiv::builder
