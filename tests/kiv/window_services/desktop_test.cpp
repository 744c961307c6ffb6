// The bond desk sample, run by the real executable under a window manager.
#include <gmock/gmock.h>

#include "kiv/window_services/control_services.h"
#include "support/locations.h"
#include "support/programs/run.h"
#include "support/servers/x_desktop.h"

namespace kiv {
namespace {

TEST(BondDesk, OpensADialogFromItsMenuAndIsClosedByItsTitleFromOutside) {
  const test::XDesktop desktop;
  test::Installation installation;
  fs::copy(test::System_Directory() / "mesa", installation / "mesa");
  const auto desk = installation.Start("mesa", {.environment = {desktop.Setting()}});

  const std::string board = desktop.AwaitWindow("Mesa de renta fija");
  // The keys go to the active window, so the board has to be active before they are sent.
  ASSERT_TRUE(test::Wait_Until([&] { return desktop.ActiveWindow() == board; }));
  desktop.Run("xdotool", {"key", "alt+y", "a"});
  desktop.AwaitWindow("Acerca de la mesa");

  const std::string& setting = desktop.Setting();
  // The setting has the form NAME=value. The part after the sign goes into this process's own
  // environment, so that the searches below look at the same desktop as the desk.
  test::Set_Variable("DISPLAY", setting.substr(setting.find('=') + 1));
  // The start of a title is not enough to find a window.
  EXPECT_FALSE(Find_Window_By_Title("Mesa de renta"));
  // The dialog is closed before the main window, whose closing ends the desk.
  for (const char* title : {"Acerca de la mesa", "Mesa de renta fija"}) {
    std::optional<WindowTarget> window;
    ASSERT_TRUE(
        test::Wait_Until([&] { return (window = Find_Window_By_Title(title)).has_value(); }));
    EXPECT_EQ(window->kind, WindowTarget::Kind::Handle);
    Message close{.number = WM_CLOSE};
    Send_Window_Message(*window, close);
    if (title == std::string_view("Mesa de renta fija")) {
      // The desk asks before it ends.
      const std::string question = desktop.AwaitWindow("Terminar la mesa");
      ASSERT_TRUE(test::Wait_Until([&] { return desktop.ActiveWindow() == question; }));
      desktop.Run("xdotool", {"key", "alt+t"});
    }
    // Each window must be gone before the next is closed, and the last before the exit code is
    // read.
    ASSERT_TRUE(test::Wait_Until([&] { return !Find_Window_By_Title(title); }));
  }

  const test::RunResult result = desk->Finish();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.loggedErrors, testing::IsEmpty());
}

}  // namespace
}  // namespace kiv
