/*
 * Checks the program's clock, its adjustable offset and the setting of the system date, all
 * against a ManualClock so that no test waits or touches the machine's time. The clock functions
 * keep shared state, such as the offset and its callback, which a test has to put back itself.
 */
#include <gmock/gmock.h>

#include "qz/base/local_time.h"
#include "qz/base/manual_clock.h"
#include "support/scratch.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kSundayNoon = 1'704'628'800;  // 7 January 2024, UTC

TEST(Clock, FollowsTheSystemClockOnlyAfterAReset) {
  ManualClock clock(kSundayNoon);
  EXPECT_EQ(Clock_Time_Seconds(), kSundayNoon);
  clock.SetSystemTime(clock.SystemTime() + 1h);
  clock.Advance(2s);
  // The hour's jump of the system clock is not seen, only the 2 seconds that passed. After the
  // reset both count: 3600 + 2 = 3602.
  EXPECT_EQ(Clock_Time_Seconds(), kSundayNoon + 2);
  Clock_Reset();
  EXPECT_EQ(Clock_Time_Seconds(), kSundayNoon + 3602);
}

TEST(Clock, AppliesAndReportsTheOffset) {
  ManualClock clock(kSundayNoon);
  testing::MockFunction<void(double, std::int64_t)> changed;
  // One call is expected, so setting the same offset again must stay silent. The -1500
  // milliseconds arrive as -1.5 seconds.
  EXPECT_CALL(changed, Call(-1.5, 0));
  Clock_Set_Offset_Callback(changed.AsStdFunction());
  Clock_Set_Offset(-1500);
  Clock_Set_Offset(-1500);
  Clock_Set_Offset_Callback({});

  clock.Advance(123us);
  // 0.000123 - 1.5 seconds is -1.499877, which is split as -2 whole seconds and 500123
  // microseconds, so the fraction never goes negative.
  EXPECT_EQ(Clock_Time_Micros().seconds, kSundayNoon - 2);
  EXPECT_EQ(Clock_Time_Micros().micros, 500'123u);
  EXPECT_EQ(Clock_Time_Millis_Raw().seconds, kSundayNoon);
  Clock_Set_Offset(0);
}

TEST(LocalTime, SetsTheDateOnlyForwards) {
  test::Set_Variable("TZ", "UTC");
  tzset();
  ManualClock clock(kSundayNoon);
  // Sunday counts as 1, not 0.
  EXPECT_EQ(Get_Date().weekday, 1);

  // Going back a day reports success but leaves the clock alone.
  EXPECT_EQ(Set_System_Date(2024, 1, 6), WinError::None);
  EXPECT_EQ(clock.SystemTime(), std::chrono::seconds(kSundayNoon));
  EXPECT_EQ(Set_System_Date(2024, 1, 8), WinError::None);
  EXPECT_EQ(Set_System_Time(13, 0, 5, 500), WinError::None);
  // From noon on the 7th to 13:00:05.5 on the 8th is 25 hours and 5.5 seconds.
  EXPECT_EQ(clock.SystemTime(), std::chrono::seconds(kSundayNoon) + 25h + 5500ms);
}

}  // namespace
}  // namespace kiv
