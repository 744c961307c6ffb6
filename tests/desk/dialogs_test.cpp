// What the desk's dialogs ask of the window manager, and how they stand up to what it does anyway.
#include <gmock/gmock.h>
#include <signal.h>

#include <optional>
#include <sstream>
#include <stdexcept>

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

// Minimises a window through the window manager, as its minimise box does, and follows what
// becomes of it: a window that comes back at once would otherwise look as if the request had not
// arrived yet.
class Minimized {
 public:
  Minimized(const test::XDesktop& desktop, const std::string& window)
      : states_({.program = "xprop",
                 .arguments = {"-spy", "-id", window, "WM_STATE"},
                 .environment = {desktop.Setting()}}) {
    // The first state that it prints is the one before.
    if (!test::Wait_Until([&] { return Last_State().has_value(); })) {
      throw std::runtime_error("the states of window " + window + " cannot be followed");
    }
    desktop.Run("xdotool", {"windowminimize", window});
  }

  // The window went to the task bar and is shown again.
  bool CameBack() const {
    const std::string states = states_.Output();
    return states.find("Iconic") != std::string::npos && Last_State() == "Normal";
  }

 private:
  std::optional<std::string> Last_State() const {
    constexpr std::string_view kState = "window state: ";
    const std::string states = states_.Output();
    const size_t last = states.rfind(kState);
    if (last == std::string::npos) return std::nullopt;
    const size_t start = last + kState.size();
    const size_t end = states.find('\n', start);
    if (end == std::string::npos) return std::nullopt;
    return states.substr(start, end - start);
  }

  test::Child states_;
};

TEST(Dialogs, AModalFormThatTheWindowManagerMinimizesComesBackWithItsOwner) {
  test::SampleDesk desk;
  const test::XDesktop& desktop = desk.Desktop();
  const std::string main = desktop.AwaitWindow("Mesa de renta fija");
  desk.TypeInto("Mesa de renta fija", {"key", "F2"});
  const std::string ticket = desktop.AwaitWindow("Nueva operación");
  ASSERT_TRUE(test::Wait_Until([&] { return Shown(desktop, ticket); }));
  // The window manager takes the owner along when it minimises a dialog.
  const Minimized minimized(desktop, ticket);
  EXPECT_TRUE(test::Wait_Until([&] { return minimized.CameBack() && Shown(desktop, main); }));
  EXPECT_TRUE(desk.HasWindow("Nueva operación"));
}

// The table's export button is the square in its lower right corner, between the scroll bars.
void Press_Export_Button(const test::XDesktop& desktop, const std::string& table) {
  constexpr int kFromCorner = 8;
  const std::string geometry = desktop.Run("xdotool", {"getwindowgeometry", table});
  const size_t size = geometry.find("Geometry: ") + std::string_view("Geometry: ").size();
  const size_t by = geometry.find('x', size);
  const int width = std::stoi(geometry.substr(size, by - size));
  const int height = std::stoi(geometry.substr(by + 1));
  desktop.Run("xdotool", {"mousemove", "--window", table, std::to_string(width - kFromCorner),
                          std::to_string(height - kFromCorner), "click", "1"});
}

constexpr const char* kExportBox = "Aviso de exportación a Excel";

// The run-time's own box here says that an empty table has nothing to export; the table is a form
// over the main window, so the window manager minimises all three. The box closes by itself after
// ten seconds, far more than these steps take.
TEST(Dialogs, AnErrorBoxThatTheWindowManagerMinimizesComesBackWithItsOwnersAndStillAnswers) {
  test::SampleDesk desk;
  const test::XDesktop& desktop = desk.Desktop();
  const std::string main = desktop.AwaitWindow("Mesa de renta fija");
  desk.TypeInto("Mesa de renta fija", {"key", "alt+m", "l"});
  const std::string table = desktop.AwaitWindow("Libro de operaciones");
  ASSERT_TRUE(test::Wait_Until([&] { return desktop.ActiveWindow() == table; }));
  Press_Export_Button(desktop, table);
  const std::string box = desktop.AwaitWindow(kExportBox);
  ASSERT_TRUE(test::Wait_Until([&] { return Shown(desktop, box); }));
  const Minimized minimized(desktop, box);
  EXPECT_TRUE(test::Wait_Until(
      [&] { return minimized.CameBack() && Shown(desktop, table) && Shown(desktop, main); }));
  desk.TypeInto(kExportBox, {"key", "Return"});
  EXPECT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kExportBox); }));
}

// The crash box is a process of its own, with no owner to come back with and nothing else shown.
TEST(Dialogs, TheCrashBoxThatTheWindowManagerMinimizesComesBackAndStillAnswers) {
  test::SampleDesk desk;
  const test::XDesktop& desktop = desk.Desktop();
  const pid_t mesa = desk.DeskProcess();
  ASSERT_NE(mesa, 0);
  ASSERT_EQ(kill(mesa, SIGSEGV), 0);
  const std::string box = desktop.AwaitWindow("Error");
  ASSERT_TRUE(test::Wait_Until([&] { return Shown(desktop, box); }));
  const Minimized minimized(desktop, box);
  EXPECT_TRUE(test::Wait_Until([&] { return minimized.CameBack(); }));
  desk.TypeInto("Error", {"key", "Return"});
  EXPECT_TRUE(test::Wait_Until([&] { return !desk.HasWindow("Error"); }));
}

}  // namespace
}  // namespace kiv
