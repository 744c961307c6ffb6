// The main window's status bar: its parts, their texts and how they are drawn.
#include <QRegularExpression>
#include <algorithm>
#include <ranges>

#include "kiv/forms/status_bar.h"
#include "kiv/forms/window_flags.h"
#include "kiv/look/named_font.h"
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

// With and without a skin the bar lies whole at the foot of the form, one line of the form's font
// high, every part inside it, and its edge against the form drawn along its top.
void Expect_Whole_At_The_Foot(LiveProgram& app, const FormHandle& form) {
  Ventana& window = app.Form(form);
  Our_CStatusBar& bar = *window.StatusBar();
  ASSERT_TRUE(app.WaitUntil([&] { return Is_Clock_Text(bar.ClockText()); }));

  // The form's font, with three pixels above and below the line.
  const int height = QFontMetrics(window.GetFont().font).height() + 6;
  EXPECT_EQ(bar.geometry(), QRect(0, window.height() - height, window.width(), height));
  EXPECT_EQ(window.GetStatusBarHeight(), height);
  EXPECT_EQ(window.UsableSize().height + height, window.height());

  const auto shown = [](const QRect& area) {
    return std::to_string(area.x()) + "," + std::to_string(area.y()) + " " +
           std::to_string(area.width()) + "x" + std::to_string(area.height());
  };
  EXPECT_TRUE(bar.rect().contains(bar.ContentRect())) << shown(bar.ContentRect());
  ASSERT_EQ(bar.PartEdges().size(), 2U);
  for (size_t part = 0; part < 2; ++part) {
    const QRect area = bar.PartRect(part);
    EXPECT_FALSE(area.isEmpty()) << part;
    EXPECT_TRUE(bar.rect().contains(area)) << part << ": " << shown(area);
    EXPECT_TRUE(window.rect().contains(area.translated(bar.pos()))) << part;
  }

  const QImage image =
      app.Screenshot(bar, Skin_Is_Loaded() ? "status_bar_skin_foot" : "status_bar_foot");
  const QColor back = To_QColor(window.BackColour());
  int edge = 0;
  for (int x = 0; x < image.width(); ++x) edge += image.pixelColor(x, 0) != back;
  EXPECT_EQ(edge, image.width());
  // The clock's part holds its digits below that edge.
  EXPECT_TRUE(Shows(image, bar.PartRect(1).adjusted(0, 1, 0, 0), back));
  // The line between the parts stands clear of the edge and of the foot.
  const QRect gap(bar.PartEdges()[0], 0, Our_CStatusBar::kGap, height);
  EXPECT_TRUE(Shows(image, gap.adjusted(0, 3, 0, -3), back));
  EXPECT_FALSE(Shows(image, QRect(gap.left(), 1, gap.width(), 2), back));
  EXPECT_FALSE(Shows(image, QRect(gap.left(), height - 2, gap.width(), 2), back));
}

TEST_F(StatusBar, TheBarLiesWholeAtTheFootOfTheForm) {
  LiveProgram app(installation, program);
  Expect_Whole_At_The_Foot(app, form);
}

TEST_F(StatusBar, UnderASkinTheBarLiesWholeAtTheFootOfTheForm) {
  LiveProgram app(installation, program);
  app.Do([] { Load_Skin("Blue_Normal.ini"); });
  ASSERT_TRUE(Skin_Is_Loaded());
  Expect_Whole_At_The_Foot(app, form);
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
  // Grown by one at the sides and the foot and by three above, as far as the bar's edges.
  EXPECT_EQ(plain, bar.rect().adjusted(0, 2, 0, 0));
  EXPECT_EQ(bar.ContentRect(), bar.rect());

  const QImage image = app.Screenshot(bar, "status_bar_skin");
  const QRect clock = bar.PartRect(1);
  const QColor back = To_QColor(app.Form(form).BackColour());
  // Centred: as much room is left on either side of the digits, less the shift of two pixels. The
  // bar's edge runs along its top row.
  int first = clock.right();
  int last = clock.left();
  for (int x = clock.left(); x <= clock.right(); ++x) {
    if (!Shows(image, QRect(x, 1, 1, image.height() - 1), back)) continue;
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
  // further left and the right one left of the right side. The part covers the bar's frame as far
  // as the bar's edges, so the left edge is the bar's first column.
  EXPECT_EQ(clock.topLeft(), QPoint(0, 0));
  EXPECT_EQ(clock.bottom(), bar.height() - 1);
  const QRect frame(QPoint(clock.left(), 3), QPoint(clock.right() - 1, clock.bottom() - 2));
  const auto row = [&](int y) {
    return QRect(frame.left(), y, frame.width(), 1).intersected(image.rect());
  };
  const auto column = [&](int x) {
    return QRect(x, frame.top(), 1, frame.height()).intersected(image.rect());
  };
  for (const QRect& line :
       {row(frame.top()), row(frame.bottom()), column(frame.left()), column(frame.right())}) {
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
