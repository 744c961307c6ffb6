/*
 * Checks the shadow drawn around a form, first as an image of alpha values and then as a window of
 * its own that follows the form. The live cases write a scheme with a shadow colour and then
 * choose it, which makes the shadow appear. The last case runs on an X desktop, where the visible
 * windows can be listed and the active one asked for.
 */
#include <gmock/gmock.h>

#include "builder/styles.h"
#include "builder/window_statements.h"
#include "kiv/shadow/window_shadow.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/text.h"
#include "support/forms/live_program.h"
#include "support/servers/x_desktop.h"

namespace kiv::builder {
namespace {

TEST(Shadow, FadesOutwardsAndLeavesTheWindowClear) {
  const ShadowLook look{.darkness = 100, .sharpness = 7, .size = 5, .offset = {}};
  const QImage image = Make_Shadow_Image({100, 50}, look);
  // The size of 5 is added on each side: 100 + 10 by 50 + 10.
  ASSERT_EQ(image.size(), QSize(110, 60));
  std::vector<int> left, right;
  for (int x = 0; x < 6; ++x) {
    left.push_back(qAlpha(image.pixel(x, 30)));
    right.push_back(qAlpha(image.pixel(109 - x, 30)));
  }
  // Row 30 is halfway down, away from the corners. Alpha matches 100 * (x + 1) / 8 rounded down:
  // 12 at x = 0, 62 at x = 4; x = 5 is the window itself and stays clear.
  EXPECT_THAT(left, testing::ElementsAre(12, 25, 37, 50, 62, 0));
  EXPECT_EQ(right, left);
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST(Shadow, ComesWithTheSchemesColourAndFollowsItsForm) {
  ProgramBuilder program;
  const FileHandle schemes = SchemeFile(program);
  const FormHandle form = Form(program, "principal", "Sombra").OpenAtStart();
  const FormHandle other = Form(program, "otra", "Otra");
  form.OnKey(VK_F2, [&](Code& code) {
    code.Open(schemes);
    WriteSchemeColours(code, schemes, "NOCHE", scheme::kWindowShadow, RgbValue(0, 0, 80), 0);
    UseScheme(code, "NOCHE");
  });
  form.OnKey(VK_F3, [&](Code& code) { Display(code, other); });
  test::LiveProgram app(program);
  Ventana& window = app.Form(form);
  EXPECT_EQ(CWndShadow::Of(window), nullptr);

  app.Press(VK_F2);
  CWndShadow* shadow = CWndShadow::Of(window);
  ASSERT_NE(shadow, nullptr);
  auto surroundsForm = [&] {
    // A window starting at 200,150 needs a shadow starting at 195,145.
    const QRect around = To_QRect(window.WindowRect()).adjusted(-5, -5, 5, 5);
    return shadow->Window().isVisible() && shadow->Window().geometry() == around;
  };
  EXPECT_TRUE(app.WaitUntil(surroundsForm));
  EXPECT_FALSE(shadow->SetLook({.size = 21}) || shadow->SetLook({.darkness = 256}));
  app.Do([&] { window.move(200, 150); });
  EXPECT_TRUE(app.WaitUntil(surroundsForm));

  app.Press(VK_F3);
  EXPECT_FALSE(shadow->Window().isVisible());
  app.Close(other);
  EXPECT_TRUE(app.WaitUntil(surroundsForm));
  app.Do([&] { window.ShowWindow(ShowCommand::Minimize); });
  EXPECT_FALSE(shadow->Window().isVisible());
}

TEST(Shadow, ShowsOnADesktopWithoutACompositorAndLeavesTheFormActive) {
  ProgramBuilder program;
  const FileHandle schemes = SchemeFile(program);
  program.Start([&](Code& code) {
    code.Open(schemes);
    WriteSchemeColours(code, schemes, "NOCHE", scheme::kWindowShadow, RgbValue(255, 0, 0), 0);
    UseScheme(code, "NOCHE");
  });
  Form(program, "principal", "Sombra").OpenAtStart();

  const test::XDesktop desktop;
  test::Installation installation;
  const auto running = installation.Start(program, {.environment = {desktop.Setting()}});
  const std::string form = desktop.AwaitWindow("Sombra");
  EXPECT_TRUE(test::Wait_Until([&] {
    const std::string shown = desktop.Run("xdotool", {"search", "--onlyvisible", "--class", "kiv"});
    // xdotool prints one window a line. With the last line end trimmed, a line break that remains
    // means at least two visible windows, the form and its shadow.
    return Trim_White(shown).find('\n') != std::string_view::npos;
  }));
  EXPECT_EQ(desktop.ActiveWindow(), form);
}

}  // namespace
}  // namespace kiv::builder
