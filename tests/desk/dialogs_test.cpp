// What the desk's dialogs ask of the window manager.
#include <gmock/gmock.h>

#include <sstream>

#include "desk/sample_desk.h"
#include "support/children.h"

namespace kiv {
namespace {

// Of _MOTIF_WM_HINTS: the functions and the decorations that a window asks for.
constexpr unsigned kMinimize = 0x08;
constexpr unsigned kMaximize = 0x10;
constexpr unsigned kClose = 0x20;
constexpr unsigned kTitle = 0x08;
constexpr unsigned kMinimizeBox = 0x20;
constexpr unsigned kMaximizeBox = 0x40;

struct Asked {
  unsigned functions = 0;
  unsigned decorations = 0;
};

Asked Asked_By(const test::XDesktop& desktop, const std::string& title) {
  const std::string hints =
      desktop.Run("xprop", {"-id", desktop.AwaitWindow(title), "_MOTIF_WM_HINTS"});
  std::istringstream words(hints.substr(hints.find('=') + 1));
  unsigned flags = 0;
  Asked asked;
  char comma = 0;
  words >> std::hex >> flags >> comma >> asked.functions >> comma >> asked.decorations;
  return asked;
}

void Expect_Title_And_Close_Only(const Asked& asked) {
  EXPECT_EQ(asked.functions & (kMinimize | kMaximize), 0u);
  EXPECT_EQ(asked.decorations & (kMinimizeBox | kMaximizeBox), 0u);
  EXPECT_NE(asked.functions & kClose, 0u);
  EXPECT_NE(asked.decorations & kTitle, 0u);
}

TEST(Dialogs, AModalFormAsksForATitleAndACloseBoxAndTheMainWindowKeepsItsMinimizeBox) {
  test::SampleDesk desk;
  EXPECT_NE(Asked_By(desk.Desktop(), "Mesa de renta fija").functions & kMinimize, 0u);
  desk.TypeInto("Mesa de renta fija", {"key", "F2"});
  Expect_Title_And_Close_Only(Asked_By(desk.Desktop(), "Nueva operación"));
  desk.TypeInto("Nueva operación", {"key", "Escape"});
  desk.TypeInto("Mesa de renta fija", {"key", "alt+F4"});
  Expect_Title_And_Close_Only(Asked_By(desk.Desktop(), "Terminar la mesa"));
}

bool Shown(const test::XDesktop& desktop, const std::string& window) {
  return desktop.Run("xprop", {"-id", window, "WM_STATE"}).find("Normal") != std::string::npos;
}

TEST(Dialogs, AModalFormThatTheWindowManagerMinimizesComesBackWithItsOwner) {
  test::SampleDesk desk;
  const test::XDesktop& desktop = desk.Desktop();
  const std::string main = desktop.AwaitWindow("Mesa de renta fija");
  desk.TypeInto("Mesa de renta fija", {"key", "F2"});
  const std::string ticket = desktop.AwaitWindow("Nueva operación");
  ASSERT_TRUE(test::Wait_Until([&] { return Shown(desktop, ticket); }));
  // The window manager takes the owner along when it minimises a dialog.
  desktop.Run("xdotool", {"windowminimize", ticket});
  EXPECT_TRUE(test::Wait_Until([&] { return Shown(desktop, ticket) && Shown(desktop, main); }));
  EXPECT_TRUE(desk.HasWindow("Nueva operación"));
}

}  // namespace
}  // namespace kiv
