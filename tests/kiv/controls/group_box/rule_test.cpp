// A group box one row high is a rule: an etched line through the middle of its title's line.
#include <gmock/gmock.h>

#include "builder/styles.h"
#include "kiv/controls/group_box/group_box.h"
#include "kiv/toolkit/qt_conversions.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

TEST(GroupBoxRule, IsEtchedInTheShadowAndTheMenuColoursWhateverTheStyleBorder) {
  ProgramBuilder program;
  const auto form = Form(program, "principal", "Marcos", 10, 40).OpenAtStart();
  const auto rule = form.GroupBox(2, 2, 1, 30, "Totales");
  Coloured(rule, {NoColour(), NoColour(), RawColour(RgbValue(200, 0, 0))});
  test::LiveProgram app(program);

  const QColor border(200, 0, 0);
  const QColor shadow = To_QColor(System_Colour(SystemColour::ButtonShadow));
  const QColor light = To_QColor(System_Colour(SystemColour::Menu));
  const int titleMiddle = app.Widget(rule).fontMetrics().height() / 2;
  const QImage ruled = app.Screenshot(app.Widget(rule), "group-box-rule");
  // Column 100 lies past the title, so the line is seen there: the shadow at the title's middle
  // and the lighter colour a pixel below.
  EXPECT_EQ(ruled.pixelColor(100, titleMiddle), shadow);
  EXPECT_EQ(ruled.pixelColor(100, titleMiddle + 1), light);
  // The whole column is searched, so that the style's red is not found at another height either.
  for (int y = 0; y < ruled.height(); ++y) EXPECT_NE(ruled.pixelColor(100, y), border) << y;
  // Column 8 lies within the title, where the line is interrupted.
  EXPECT_NE(ruled.pixelColor(8, titleMiddle), shadow) << "it is left out behind the title";
}

}  // namespace
}  // namespace kiv::builder
