#include "builder/styles.h"
#include "entry_form.h"
#include "kiv/controls/field/spin.h"

namespace kiv::builder {
namespace {

// A style's colours in the order in which the spin asks for them: the arrow's, the button's and
// the background's.
Operands Giving(size_t place, int colour) {
  Operands colours(place, NoColour());
  colours.push_back(RawColour(colour));
  return colours;
}

TEST_F(EntryForm, ASpinPaintsItselfWhenItsStyleGivesAnyOfItsColoursAndElseThePlatformDoes) {
  const auto plain = Field(Int16("a")).Spin();
  const auto arrow = Field(Int16("b")).Spin();
  Coloured(arrow, Giving(0, RgbValue(200, 0, 0)));
  const auto button = Field(Int16("c")).Spin();
  Coloured(button, Giving(1, RgbValue(0, 200, 0)));
  const auto background = Field(Int16("d")).Spin();
  Coloured(background, Giving(2, RgbValue(0, 0, 200)));
  // A skin paints every spin.
  test::Write_File(installation / "corvaneskin.cfg", "falta.ini\r\n");
  Open();
  EXPECT_FALSE(Campo(plain).GetSpin()->PaintsItself());
  EXPECT_TRUE(Campo(arrow).GetSpin()->PaintsItself());
  EXPECT_TRUE(Campo(button).GetSpin()->PaintsItself());
  EXPECT_TRUE(Campo(background).GetSpin()->PaintsItself());
  Our_CSpin& green = *Campo(button).GetSpin();
  EXPECT_EQ(app->Screenshot(green).pixelColor(3, 3), QColor(0, 200, 0));
  app->Screenshot(app->Form(form), "spin-colours");
}

}  // namespace
}  // namespace kiv::builder
