#include <gmock/gmock.h>

#include <cstdlib>

#include "kivd/daemon.h"
#include "qz/base/clock.h"
#include "support/scratch.h"

namespace kiv::kivd {
namespace {

// The local time of Madrid, whose summer time ends on 27 October 2024 at 03:00, back to 02:00.
class MadridTime {
 public:
  MadridTime() {
    if (const char* zone = std::getenv("TZ")) saved_ = zone;
    setenv("TZ", "Europe/Madrid", 1);
    tzset();
  }
  ~MadridTime() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

std::time_t Utc(int year, int month, int day, int hour, int minute) {
  std::tm time{.tm_min = minute,
               .tm_hour = hour,
               .tm_mday = day,
               .tm_mon = month - 1,
               .tm_year = year - 1900};
  return timegm(&time);
}

size_t Starts(const std::string& log) {
  size_t count = 0;
  for (size_t at = log.find("Starting program:"); at != log.npos;
       at = log.find("Starting program:", at + 1)) {
    ++count;
  }
  return count;
}

// A daemon that a clock shown earlier than when it last acted starts nothing it has handled: not
// in the hour that the end of summer time repeats, nor when the clock is set back. Times are UTC;
// Madrid is an hour ahead in winter, two in summer.
TEST(DaemonClock, AClockSetBackStartsNothingAgain) {
  const MadridTime madrid;
  struct Minutes {
    std::time_t from;
    std::time_t to;
  };
  const struct {
    const char* name;
    const char* schedule;
    std::time_t defined;
    std::vector<Minutes> cycles;  // each minute from `from` to `to`, both included
    size_t starts;
  } cases[] = {
      // 02:30 summer time, then 02:00 to 02:59 again in winter time.
      {"Verano",
       "02:30",
       Utc(2024, 10, 26, 10, 0),
       {{Utc(2024, 10, 26, 23, 0), Utc(2024, 10, 27, 2, 10)}},
       1},
      // Thursday 4 January 2024 at 09:10 the clock is set back an hour.
      {"Atras",
       "09:00",
       Utc(2024, 1, 3, 11, 0),
       {{Utc(2024, 1, 4, 7, 50), Utc(2024, 1, 4, 8, 10)},
        {Utc(2024, 1, 4, 7, 10), Utc(2024, 1, 4, 8, 30)}},
       1},
      // Stopped at 18:00 on Monday 8 January; at 18:10 the clock is set back to 17:10.
      {"Ventana",
       "up=lunes/08:00 down=lunes/18:00",
       Utc(2024, 1, 7, 11, 0),
       {{Utc(2024, 1, 8, 6, 59), Utc(2024, 1, 8, 7, 1)},
        {Utc(2024, 1, 8, 16, 59), Utc(2024, 1, 8, 17, 10)},
        {Utc(2024, 1, 8, 16, 10), Utc(2024, 1, 8, 17, 30)}},
       1},
      // A clock put right by more than a week is taken as it is: the latest 09:00 is acted on.
      {"Corregido",
       "09:00",
       Utc(2024, 1, 3, 11, 0),
       {{Utc(2024, 1, 4, 7, 59), Utc(2024, 1, 4, 8, 1)},
        {Utc(2023, 12, 20, 11, 0), Utc(2023, 12, 20, 11, 0)}},
       2},
      // Forward: the 09:00 that the jump passed over is acted on once, at the new time.
      {"Adelante",
       "09:00",
       Utc(2024, 1, 3, 11, 0),
       {{Utc(2024, 1, 4, 6, 50), Utc(2024, 1, 4, 7, 0)},
        {Utc(2024, 1, 4, 9, 0), Utc(2024, 1, 4, 9, 30)}},
       1},
  };
  for (const auto& [name, schedule, defined, cycles, starts] : cases) {
    const size_t logged = test::Read_File("kivd.log").size();
    Registration registration({.switches = L_SWITCH_HOLRUN,
                               .startTime = schedule,
                               .serviceName = name,
                               .startDirectory = ".",
                               .program = "true"});
    Daemon daemon(registration);
    ASSERT_TRUE(daemon.Define(defined)) << name;
    for (const auto& [from, to] : cycles) {
      for (std::time_t now = from; now <= to; now += kSecondsPerMinute) {
        ASSERT_TRUE(daemon.Cycle(now)) << name;
      }
    }
    EXPECT_EQ(Starts(test::Read_File("kivd.log").substr(logged)), starts) << name;
  }
}

}  // namespace
}  // namespace kiv::kivd
