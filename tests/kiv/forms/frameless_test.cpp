/*
 * Reads the pixels of frameless windows drawn with a shadow and checks the four-pixel strip at
 * their edge: 50, 62, 75 and 87 percent of the system's shadow colour from the body outwards. One
 * test takes a second form, the other the main form, where the bottom strip lies above the status
 * bar.
 */
#include <gmock/gmock.h>

#include "kiv/forms/status_bar.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/toolkit/qt_conversions.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

// The shadow of a frameless form fades outwards from its body, as a shadow does.
TEST(FramelessForm, ItsShadowIsDarkestAgainstTheBodyAndFadesOutwards) {
  ProgramBuilder program;
  Form(program, "principal", "Principal").OpenAtStart();
  const FormHandle note = Form(program, "nota", "Nota", 3, 10).OpenAtStart();
  note.Attr().lookFlags |= window_flags::kFrameless;
  test::LiveProgram app(program);
  Ventana& window = app.Form(note);
  app.Do([&] { window.SetFramelessLook({.shadow = true}); });
  const QImage image = app.Screenshot(window, "frameless-shadow");
  const QColor base = To_QColor(System_Colour(SystemColour::ButtonShadow));
  const int middle = image.height() / 2;
  std::vector<int> across;
  for (int x = image.width() - 4; x < image.width(); ++x) {
    across.push_back(image.pixelColor(x, middle).red());
  }
  // Integer division rounds down: a red of 128 gives 64, 79, 96 and 111. A higher value is
  // lighter, so the list runs from dark to light.
  std::vector<int> fading;
  for (int percent : {50, 62, 75, 87}) fading.push_back(base.red() * percent / 100);
  EXPECT_EQ(across, fading);
  std::vector<int> down;
  for (int y = image.height() - 4; y < image.height(); ++y) {
    down.push_back(image.pixelColor(image.width() / 2, y).red());
  }
  EXPECT_EQ(down, across);
  // The strip on the right does not reach the top, and that corner is cut out of the window.
  EXPECT_FALSE(window.mask().contains(QPoint(image.width() - 1, 0)));
}

// On a main window the shadow runs along the area above the status bar, which keeps the whole
// width.
TEST(FramelessForm, AMainWindowsShadowLiesAboveItsStatusBar) {
  ProgramBuilder program;
  // The program's one form is its main window, so it has a status bar.
  const FormHandle note = Form(program, "nota", "Nota", 3, 10).OpenAtStart();
  note.Attr().lookFlags |= window_flags::kFrameless;
  test::LiveProgram app(program);
  Ventana& window = app.Form(note);
  app.Do([&] { window.SetFramelessLook({.shadow = true}); });
  ASSERT_NE(window.StatusBar(), nullptr);
  const QRect bar = window.StatusBar()->geometry();
  EXPECT_EQ(bar.bottom(), window.height() - 1);
  EXPECT_EQ(bar.width(), window.width());
  // The bar's corners must belong to the window, unlike the corner that the shadow leaves out in
  // the test above.
  for (const QPoint corner : {bar.bottomLeft(), bar.bottomRight(), bar.topRight()}) {
    EXPECT_TRUE(window.mask().contains(corner)) << corner.x() << "," << corner.y();
  }
  const QImage image = app.Screenshot(window, "frameless-main-shadow");
  const QColor base = To_QColor(System_Colour(SystemColour::ButtonShadow));
  std::vector<int> down;
  for (int y = bar.top() - 4; y < bar.top(); ++y) {
    down.push_back(image.pixelColor(window.width() / 2, y).red());
  }
  std::vector<int> fading;
  for (int percent : {50, 62, 75, 87}) fading.push_back(base.red() * percent / 100);
  EXPECT_EQ(down, fading);
}

}  // namespace
}  // namespace kiv::builder
