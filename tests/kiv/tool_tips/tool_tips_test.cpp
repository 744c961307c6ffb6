/*
 * Drives plain and custom tips in a running program with pointer moves, clicks, Escape and
 * messages, and checks their text, place, layout and closing. The fixture's helpers need the
 * program to be started first; they move the pointer over a control and then wait for the tip's
 * widget to show or hide. The last test checks the font styles and the placement on the monitor by
 * direct calls, without a program.
 */
#include <gmock/gmock.h>

#include <QApplication>

#include "builder/desktop.h"
#include "builder/fields.h"
#include "kiv/tool_tips/custom_tip.h"
#include "kiv/tool_tips/plain_tip.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

// The rows are 20, 30, 20 and 20 pixels high, as only the second sets its own height. The first
// row has one cell more than there are column positions, and the span of 5 in the second reaches
// past the last column.
constexpr std::string_view kTable =
    "<tooltip width='300' padding='5' colpos='0,100,200' rowheight='20' prefer='left'><rows>"
    "<row style='B'><col value='Año'/><col value='Cupón' align='center'/>"
    "<col value='4,70' align='right' fgcolor='255'/><col value='sobra'/></row>"
    "<row><col/><col type='line' colspan='5' fgcolor='16711680' rowheight='30'/></row>"
    "<row type='line' fgcolor='65280'/>"
    "<row type='button' value='Cerrar'/></rows></tooltip>";

class ToolTips : public testing::Test {
 protected:
  // As a hand does, in more than one move.
  void PointAt(const ObjectHandle& item) {
    for (int x : {5, 6, 7}) app->MoveMouse(app->Widget(item), Point{x, 5});
  }
  void PointAway() { app->MoveMouse(app->Form(form), Point{2, 2}); }
  bool Shows(const QWidget& tip) {
    return app->WaitUntil([&] { return tip.isVisible(); });
  }
  bool Hides(const QWidget& tip) {
    return app->WaitUntil([&] { return !tip.isVisible(); });
  }
  // The reference cast throws if the form has no custom tip of this type, so a test fails instead
  // of reading another widget.
  CustomToolTipPlain& Custom() {
    return dynamic_cast<CustomToolTipPlain&>(*app->Form(form).GetCustomToolTip());
  }
  // The button comes last, which the plain tip test relies on when it disables the last item.
  std::vector<ObjectHandle> OneOfEach() {
    return {form.Label(2, 2, "Precio"), Entry(form, 4, 2, program.Variable(Text("nombre", 8))),
            form.Button(6, 2, "Ir")};
  }

  ProgramBuilder program;
  FormHandle form = Form(program, "principal", "Ayudas", 12, 60).OpenAtStart();
  std::optional<test::LiveProgram> app;
};

TEST_F(ToolTips, PlainTipsOfLabelsFieldsAndButtonsFollowThePointer) {
  const std::vector<ObjectHandle> items = OneOfEach();
  for (size_t i = 0; i < items.size(); ++i) WithTip(items[i], fmt::format("Ayuda {}", i));
  // A disabled button must still show its tip, so the loop below expects one for it too.
  EnabledIf(items.back(), 0);
  app.emplace(program);
  auto& tip = dynamic_cast<Our_CToolTip&>(*app->Form(form).EnsureToolTip(0));
  for (size_t i = 0; i < items.size(); ++i) {
    PointAt(items[i]);
    ASSERT_TRUE(Shows(tip));
    EXPECT_EQ(tip.ShownText().toStdString(), fmt::format("Ayuda {}", i));
  }
  app->Screenshot(tip, "plain_tip");
  app->Do([] { QCursor::setPos(0, 0); });
  EXPECT_TRUE(Hides(tip)) << "the pointer has left the form";

  PointAt(items.front());
  ASSERT_TRUE(Shows(tip));
  // The click closes the tip at once, so no wait is needed before the check.
  app->Click(app->Widget(items.front()));
  EXPECT_FALSE(tip.isVisible());
}

TEST_F(ToolTips, CustomTipsOpenUnderTheirControlAndEscapeClosesOnlyTheTip) {
  const std::vector<ObjectHandle> items = OneOfEach();
  // The text comes in pieces that are joined. Its ampersand is shown doubled, the usual way to
  // have one drawn as itself and not as a shortcut mark.
  for (const ObjectHandle& item : items) WithCustomTip(item, {"Compra & ", "venta"}, 0);
  app.emplace(program);
  for (const ObjectHandle& item : items) {
    PointAt(item);
    ASSERT_TRUE(Shows(Custom()));
    const Rect tool = Screen_Rect_Of(app->Widget(item));
    EXPECT_EQ(Custom().geometry().topLeft(), QPoint(tool.left + 20, tool.bottom + 2));
    if (item.Def().kind == ObjectKind::Field) {
      EXPECT_EQ(Custom().ShownText(), "Compra && venta");
      EXPECT_EQ(app->Screenshot(Custom(), "text_tip").pixelColor(2, 2), QColor(255, 255, 225));
    }
    // The tip has to be gone before the next control, or the wait there would be met by the tip of
    // this one.
    PointAway();
    ASSERT_TRUE(Hides(Custom()));
  }
  PointAt(items.front());
  ASSERT_TRUE(Shows(Custom()));
  app->Press(VK_ESCAPE);
  EXPECT_FALSE(Custom().isVisible());
  EXPECT_TRUE(app->IsOpen(form));
}

TEST_F(ToolTips, MarkupIsLaidOutInColumnsAndItsButtonClosesIt) {
  const ObjectHandle label = WithCustomTip(form.Label(2, 50, "Bono"), {kTable}, 0);
  app.emplace(program);
  PointAt(label);
  ASSERT_TRUE(Shows(Custom()));
  const QImage image = app->Screenshot(Custom(), "markup_tip");
  EXPECT_EQ(image.size(), QSize(300, 5 + 20 + 30 + 20 + 20 + 5));
  // The tip prefers the left, so its right edge lies 20 pixels inside the control's: with that
  // edge at 500, a tip 300 wide starts at 180.
  EXPECT_EQ(Custom().geometry().x(), Screen_Rect_Of(app->Widget(label)).right - 300 - 20);

  // Gives the first column of this colour on a pixel row and the one after the last, or 0 and 0 if
  // there is none.
  auto reach = [&](int y, QColor colour) {
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == colour) columns.push_back(x);
    }
    return columns.empty() ? std::pair(0, 0) : std::pair(columns.front(), columns.back() + 1);
  };
  // The second row runs from 25 to 55, so 40 is its middle. The line starts 10 pixels after column
  // position 100 and stops at the padding, 300 - 5. The markup's 16711680 is 0xFF0000 and comes
  // out blue, so colours hold blue in their high byte.
  EXPECT_EQ(reach(40, Qt::blue), std::pair(110, 295)) << "a span ends at the right edge";
  EXPECT_EQ(reach(65, Qt::green), std::pair(5, 295));

  // This point is off the close button, so the click leaves the tip open.
  app->Click(Custom(), Point{20, 10});
  EXPECT_TRUE(Custom().isVisible());
  const Rect button = Custom().Picture().closeButton;
  EXPECT_EQ(button.right, 290);
  app->Click(Custom(), Point{button.left + 3, button.top + 3});
  EXPECT_FALSE(Custom().isVisible());
}

TEST_F(ToolTips, ATipClosesAfterItsSecondsAndStaysClosedUntilThePointerMoves) {
  const ObjectHandle label = WithCustomTip(form.Label(2, 2, "Bono"), {"breve"}, 1);
  app.emplace(program);
  PointAt(label);
  ASSERT_TRUE(Shows(Custom()));
  ASSERT_TRUE(Hides(Custom()));
  // Asking for the tip again is not enough while the pointer rests where it was when the time ran
  // out.
  app->Do([&] { app->Form(form).TriggerToolTip(true); });
  EXPECT_FALSE(Custom().isVisible());
  app->MoveMouse(app->Widget(label), Point{9, 6});
  PointAt(label);
  app->MoveMouse(app->Widget(label), Point{10, 6});
  EXPECT_TRUE(Shows(Custom()));
}

TEST_F(ToolTips, ACellsTipReplacesTheOneBefore) {
  app.emplace(program, test::LiveOptions{.trace = "W"});
  // The pointer lies inside the first two areas requested below and outside the third, which
  // therefore closes the tip.
  app->MoveMouse(app->Form(form), Point{50, 50});
  auto request = [&](Rect area, std::string text) {
    Message message{.number = VWM_SHOW_CUSTOM_TIP, .payload = CustomTipRequest{area, text}};
    app->Do([&] { Send_Message(app->Form(form).Handle(), message); });
  };
  request({40, 40, 60, 60}, "antes");
  request({30, 40, 60, 60}, "ahora");
  EXPECT_TRUE(Custom().isVisible());
  EXPECT_EQ(Custom().ShownText(), "ahora");
  request({100, 40, 160, 60}, "lejos");
  EXPECT_FALSE(Custom().isVisible());

  request({40, 40, 60, 60}, "<tooltip><rows><row>");
  EXPECT_THAT(app->Log(), testing::HasSubstr("No se pudo cargar el xml"));
  // The oversized width and height are both held to 4000, and the width, 2^32 - 1, does not wrap
  // to a negative number. The negative padding and the column positions that are no numbers are
  // tolerated.
  request({40, 40, 60, 60},
          "<tooltip width='4294967295' height='99999' padding='-1' colpos=',,x'/>");
  EXPECT_EQ(Custom().Picture().size, (Size{4000, 4000}));
}

TEST(TipRules, StylesAndTheMonitorsEdges) {
  // Each entry gives a style and whether it is bold and italic. Case does not matter. An unknown
  // style alone sets nothing, yet as the second of a pair, as in x,y, it gives italic.
  const std::tuple<const char*, bool, bool> styles[] = {
      {"", false, false},  {"bold", true, false}, {"I", false, true},  {"x", false, false},
      {"B,I", true, true}, {"x,y", false, true},  {"B,b", true, false}};
  for (auto [style, bold, italic] : styles) {
    const LogicalFont font = Tip_Font({.style = style}, {});
    EXPECT_EQ(font.weight == LogicalFont::kBoldWeight, bold) << style;
    EXPECT_EQ(font.italic, italic) << style;
  }
  const Rect monitor{0, 0, 800, 600};
  // The rectangle is moved, not cut, so it stays 200 by 100. On the right it stops one pixel short
  // of the edge, at 799, but at the bottom it touches 600.
  EXPECT_EQ(Keep_On_Monitor({700, 550, 900, 650}, monitor), (Rect{599, 500, 799, 600}));
  EXPECT_EQ(Keep_On_Monitor({-30, -5, 70, 45}, monitor), (Rect{0, 0, 100, 50}));
}

}  // namespace
}  // namespace kiv::builder
