/*
 * Runs small forms with group boxes and compares their windows with the positions, border pixels
 * and titles expected. Each test describes the whole form first, since the live program is made
 * from that description. Geometry, pixels and the effect of keys are read only afterwards.
 */
#include "kiv/controls/group_box/group_box.h"

#include <gmock/gmock.h>

#include "builder/styles.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

TEST(GroupBox, IsAFrameHalfACellInOrARule) {
  ProgramBuilder program;
  const auto form = Form(program, "principal", "Marcos", 10, 40).OpenAtStart();
  const auto corner = form.Label(2, 2, "");
  const auto frame = form.GroupBox(2, 2, 5, 30, "Orden");
  frame.Label(3, 3, "Precio");
  const auto rule = form.GroupBox(8, 2, 1, 30, "Totales");
  for (const auto& box : {frame, rule}) {
    Coloured(box, {NoColour(), NoColour(), RawColour(RgbValue(200, 0, 0))});
  }
  test::LiveProgram app(program);
  app.Screenshot(app.Form(form), "group-boxes");

  const Size cell = app.Form(form).CellSize();
  // Half a cell is left out at either side, so a box of 30 columns is 29 cells wide.
  EXPECT_EQ(app.Widget(frame).x(), app.Widget(corner).x() + cell.width / 2);
  EXPECT_EQ(app.Widget(frame).width(), 29 * cell.width);

  const QColor border(200, 0, 0);
  const int titleMiddle = app.Widget(rule).fontMetrics().height() / 2;
  const QImage framed = app.Screenshot(app.Widget(frame));
  // The left edge is sampled 4 pixels below the middle of the title's line, where the frame
  // already runs down.
  EXPECT_EQ(framed.pixelColor(0, titleMiddle + 4), border);
  EXPECT_EQ(framed.pixelColor(100, framed.height() - 1), border);
  EXPECT_LT(app.Widget(rule).height(), framed.height());
}

TEST(GroupBox, ItsConditionsLeaveItsMembersAlone) {
  ProgramBuilder program;
  const Expr count = program.Variable(Int16("cuenta"));
  const auto form = Form(program, "principal", "Marcos").OpenAtStart();
  const auto box = form.GroupBox(2, 2, 5, 30, count + 40);
  const auto member = box.Label(2, 2, "Precio");
  EnabledIf(HiddenIf(box, count == 0), count > 1);
  form.OnKey(VK_F2, [&](Code& code) {
    // The count goes 0, 1, 2: the box is hidden, then shown but disabled, then enabled with 2 + 40
    // as its title.
    code.Increment(count);
    Refresh(code, form);
  });
  test::LiveProgram app(program);
  const auto& window = app.Widget<Our_GroupBox>(box);

  EXPECT_FALSE(window.isVisible());
  // A hidden box has no title, though its expression would give 40.
  EXPECT_EQ(window.Title(), "");
  EXPECT_TRUE(app.Widget(member).isVisible() && app.Widget(member).isEnabled());
  app.Press(VK_F2);
  EXPECT_TRUE(window.isVisible() && !window.isEnabled());
  app.Press(VK_F2);
  EXPECT_TRUE(window.isEnabled());
  EXPECT_EQ(window.Title(), "42");
}

}  // namespace
}  // namespace kiv::builder
