// The main window's status bar: its parts, their texts and how they are drawn.
#include <QRegularExpression>
#include <algorithm>
#include <ranges>

#include "kiv/forms/status_bar.h"
#include "kiv/forms/window_flags.h"
#include "kiv/look/skin.h"
#include "kiv/toolkit/qt_conversions.h"
#include "probes.h"

namespace kiv::builder {
namespace {

using namespace test;
using testing::ElementsAre;

// Whether anything but the background was drawn in the area.
bool Shows(const QImage& image, const QRect& area, const QColor& background) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) != background) return true;
    }
  }
  return false;
}

bool Is_Clock_Text(const QString& text) {
  return QRegularExpression("^ \\d\\d:\\d\\d:\\d\\d$").match(text).hasMatch();
}

int Clock_Width(const Our_CStatusBar& bar) {
  return bar.fontMetrics().horizontalAdvance(" 99:99:99 ");
}

// Without a skin, which every installation has unless it names a missing one.
class StatusBar : public testing::Test {
 protected:
  StatusBar() { Write_File(installation / "corvaneskin.cfg", "falta.ini\r\n"); }

  Installation installation;
  ProgramBuilder program;
  FormHandle form = Form(program, "principal", "Principal", 10, 40).OpenAtStart();
};

TEST_F(StatusBar, AMessagePartComesBeforeTheClock) {
  LiveProgram app(installation, program);
  Our_CStatusBar& bar = *app.Form(form).StatusBar();
  ASSERT_TRUE(app.WaitUntil([&] { return Is_Clock_Text(bar.PartText(1)); }))
      << From_QString(bar.ClockText());
  const int end = bar.width();
  EXPECT_THAT(bar.PartEdges(), ElementsAre(end - 3 - Clock_Width(bar) - 2, end));
  EXPECT_EQ(bar.PartText(0), "");
  EXPECT_FALSE(bar.IsOwnerDrawn(1));
  EXPECT_EQ(bar.ContentRect(), bar.rect().adjusted(0, Our_CStatusBar::kFrameTop, 0, 0));

  const QImage image = app.Screenshot(bar, "status_bar");
  const QColor back = To_QColor(app.Form(form).BackColour());
  EXPECT_TRUE(Shows(image, bar.PartRect(1), back));
  EXPECT_FALSE(Shows(image, bar.PartRect(0), back));
}

TEST_F(StatusBar, AHiddenBarKeepsTheClockInItsOnlyPart) {
  form.Container().flags4 |= window_flags::kNoStatusBar;
  LiveProgram app(installation, program);
  Our_CStatusBar& bar = *app.Form(form).StatusBar();
  ASSERT_TRUE(app.WaitUntil([&] { return Is_Clock_Text(bar.PartText(0)); }));
  EXPECT_THAT(bar.PartEdges(), ElementsAre(bar.width() - Clock_Width(bar)));
  EXPECT_EQ(app.Form(form).GetStatusBarHeight(), 0);
}

// Under a skin the bar draws the clock itself, centred, over the frame that the skin covers.
TEST_F(StatusBar, UnderASkinTheBarDrawsTheClockItself) {
  LiveProgram app(installation, program);
  Our_CStatusBar& bar = *app.Form(form).StatusBar();
  const QRect plain = bar.ContentRect();
  app.Do([] { Load_Skin("Blue_Normal.ini"); });
  ASSERT_TRUE(app.WaitUntil([&] { return bar.IsOwnerDrawn(1) && Is_Clock_Text(bar.ClockText()); }));
  EXPECT_EQ(bar.ContentRect(), plain.adjusted(-1, -3, 1, 1));

  const QImage image = app.Screenshot(bar, "status_bar_skin");
  const QRect clock = bar.PartRect(1);
  const QColor back = To_QColor(app.Form(form).BackColour());
  // Centred: as much room is left on either side of the digits, less the shift of two pixels.
  int first = clock.right();
  int last = clock.left();
  for (int x = clock.left(); x <= clock.right(); ++x) {
    if (!Shows(image, QRect(x, 0, 1, image.height()), back)) continue;
    first = std::min(first, x);
    last = std::max(last, x);
  }
  ASSERT_LT(first, last);
  const int leftRoom = first - clock.left();
  const int rightRoom = clock.right() - last;
  EXPECT_NEAR(rightRoom - leftRoom, 4, 3) << leftRoom << " " << rightRoom;
}

// An app bar has no message part, and frames its clock, which it draws itself under a skin.
TEST_F(StatusBar, AnAppBarFramesItsClock) {
  form.Container().flags0 |= window_flags::kAppBar;
  LiveProgram app(installation, program);
  Our_CStatusBar& bar = *app.Form(form).StatusBar();
  app.Do([] { Load_Skin("Blue_Normal.ini"); });
  ASSERT_TRUE(app.WaitUntil([&] { return bar.IsOwnerDrawn(0) && Is_Clock_Text(bar.PartText(0)); }));
  EXPECT_THAT(bar.PartEdges(), ElementsAre(bar.width() - Clock_Width(bar)));

  const QImage image = app.Screenshot(bar, "status_bar_app_bar");
  const QColor back = To_QColor(app.Form(form).BackColour());
  const QRect clock = bar.PartRect(0);
  // Inset by one, then the top two below that and the bottom two above it; the left edge one
  // further left and the right one left of the right side. The skin's frame covers the bar's, so
  // the part begins left of the bar and its left edge is not seen.
  EXPECT_EQ(clock.left(), -1);
  const QRect frame(QPoint(clock.left(), 3), QPoint(clock.right() - 1, clock.bottom() - 2));
  const auto row = [&](int y) {
    return QRect(frame.left(), y, frame.width(), 1).intersected(image.rect());
  };
  const auto column = [&](int x) {
    return QRect(x, frame.top(), 1, frame.height()).intersected(image.rect());
  };
  for (const QRect& line : {row(frame.top()), row(frame.bottom()), column(frame.right())}) {
    EXPECT_TRUE(std::ranges::all_of(std::views::iota(0, line.width() * line.height()),
                                    [&](int i) {
                                      return image.pixelColor(line.left() + i % line.width(),
                                                              line.top() + i / line.width()) !=
                                             back;
                                    }))
        << line.x() << "," << line.y();
  }
  EXPECT_FALSE(Shows(image, row(frame.top() - 1), back));
  EXPECT_FALSE(Shows(image, row(frame.bottom() + 1), back));
  EXPECT_FALSE(Shows(image, column(frame.right() + 1), back));
}

}  // namespace
}  // namespace kiv::builder
