// Where the desk's windows appear: in the middle of what they belong to, or where they were left.
#include <gmock/gmock.h>

#include <sstream>

#include "desk/sample_desk.h"

namespace kiv {
namespace {

// Opens the sample desk and checks its windows' positions as xdotool reports them. The main window
// is measured first, because both the ticket's first place and the check that it has moved are
// judged against it. Moving, closing and reopening the ticket then shows whether its last position
// was kept.
constexpr const char* kMain = "Mesa de renta fija";
constexpr const char* kTicket = "Nueva operaci.*";
constexpr int kScreenWidth = 1280;  // of test::XDesktop
constexpr int kScreenHeight = 800;
// Frames and title bars differ, by window manager and by window.
constexpr int kTolerance = 40;

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int CentreX() const { return x + width / 2; }
  int CentreY() const { return y + height / 2; }
};

// Reads the KEY=value lines that xdotool prints, so "X=320" sets x to 320. A number is parsed only
// on a line whose key matches, and a key that does not appear leaves its 0.
Box Box_Of(const test::SampleDesk& desk, const std::string& title) {
  std::istringstream lines(desk.Desktop().Run(
      "xdotool", {"getwindowgeometry", "--shell", desk.Desktop().AwaitWindow(title)}));
  Box box;
  for (std::string line; std::getline(lines, line);) {
    const auto value = [&] { return std::stoi(line.substr(line.find('=') + 1)); };
    if (line.starts_with("X=")) box.x = value();
    if (line.starts_with("Y=")) box.y = value();
    if (line.starts_with("WIDTH=")) box.width = value();
    if (line.starts_with("HEIGHT=")) box.height = value();
  }
  return box;
}

TEST(Placement, AFormThatNamesNoPlaceOpensInTheMiddleOfItsOwnerAndThenWhereItWasLeft) {
  test::SampleDesk desk;
  const Box main = Box_Of(desk, kMain);
  EXPECT_NEAR(main.CentreX(), kScreenWidth / 2, kTolerance);
  EXPECT_NEAR(main.CentreY(), kScreenHeight / 2, kTolerance);

  desk.TypeInto(kMain, {"key", "F2"});
  const Box ticket = Box_Of(desk, kTicket);
  EXPECT_NEAR(ticket.CentreX(), main.CentreX(), kTolerance);
  EXPECT_NEAR(ticket.CentreY(), main.CentreY(), kTolerance);

  const std::string window = desk.Desktop().AwaitWindow(kTicket);
  desk.Desktop().Run("xdotool", {"windowmove", window, "20", "30"});
  // The window manager may apply the move late and add its frame, so the position is read back
  // rather than taken as 20, 30.
  ASSERT_TRUE(test::Wait_Until([&] { return Box_Of(desk, kTicket).x < main.x; }));
  const Box moved = Box_Of(desk, kTicket);
  desk.TypeInto(kTicket, {"key", "Escape"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));
  desk.TypeInto(kMain, {"key", "F2"});
  const Box reopened = Box_Of(desk, kTicket);
  EXPECT_NEAR(reopened.x, moved.x, kTolerance);
  EXPECT_NEAR(reopened.y, moved.y, kTolerance);
}

}  // namespace
}  // namespace kiv
