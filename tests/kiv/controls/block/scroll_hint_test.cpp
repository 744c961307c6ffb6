// What a table says while the user drags its scroll bar's thumb.

#include <QScrollBar>
#include <QToolTip>

#include "table_fixture.h"

namespace kiv::builder {
namespace {

// Writes thirty orders, so that the table has to scroll, drags the vertical thumb to position 5
// and expects the tooltip to name that row. The text for the horizontal bar is asked of the grid
// class directly, without a drag.
TEST(ScrollHints, NameTheTopRowWhileTheThumbIsDragged) {
  OrderTable t;
  t.program.Start([&](Code& code) {
    code.Open(t.orders);
    for (int i = 0; i < 30; ++i) code.Write(t.orders, {fmt::format("P{:02}", i), i});
  });
  t.Start();
  QScrollBar* bar = nullptr;
  for (QScrollBar* each : t.Grid().findChildren<QScrollBar*>()) {
    if (each->orientation() == Qt::Vertical) bar = each;
  }
  ASSERT_NE(bar, nullptr);
  ASSERT_GT(bar->maximum(), 5);
  t.app->Do([&] {
    bar->setSliderDown(true);
    bar->setSliderPosition(5);
  });
  EXPECT_EQ(QToolTip::text(), "VSRow:5");
  t.app->Do([&] { bar->setSliderDown(false); });
  EXPECT_EQ(C_VARGRD::OnHScrollHint(2), "Col:2");
}

}  // namespace
}  // namespace kiv::builder
