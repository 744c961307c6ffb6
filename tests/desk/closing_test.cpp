// How the desk ends: never by a stray key, and only after the trader says so.
#include <gmock/gmock.h>

#include "desk/sample_desk.h"

namespace kiv {
namespace {

constexpr const char* kMain = "Mesa de renta fija";
constexpr const char* kTicket = "Nueva operaci.*";
constexpr const char* kQuestion = "Terminar la mesa";

TEST(Closing, AStrayEscapeLeavesTheDeskAndEachWayOfClosingItAsksFirst) {
  test::SampleDesk desk;
  // Keys are taken in turn, so a ticket that opens after the Escape shows that the desk outlived
  // it.
  desk.TypeInto(kMain, {"key", "Escape"});
  desk.TypeInto(kMain, {"key", "F2"});
  desk.TypeInto(kTicket, {"key", "Escape"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kTicket); }));

  // The window manager's close and the menu's exit both ask; "Seguir" and Escape keep the desk.
  desk.TypeInto(kMain, {"key", "alt+F4"});
  desk.TypeInto(kQuestion, {"key", "Escape"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kQuestion); }));
  desk.TypeInto(kMain, {"key", "alt+m", "s"});
  desk.TypeInto(kQuestion, {"key", "alt+s"});
  ASSERT_TRUE(test::Wait_Until([&] { return !desk.HasWindow(kQuestion); }));
  EXPECT_TRUE(desk.HasWindow(kMain));
  EXPECT_TRUE(desk.FeedRuns());

  desk.TypeInto(kMain, {"key", "alt+F4"});
  desk.TypeInto(kQuestion, {"key", "alt+t"});
  const test::Outcome outcome = desk.Finish();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
  EXPECT_TRUE(test::Wait_Until([&] { return !desk.FeedRuns(); }));
}

}  // namespace
}  // namespace kiv
