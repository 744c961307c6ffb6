#include <gmock/gmock.h>

#include "kivd/daemon.h"
#include "support/scratch.h"

namespace kiv::kivd {
namespace {

using testing::HasSubstr;

// 1 January 2024 was a Monday.
std::time_t January(int day, int hour, int minute = 0) {
  std::tm time{.tm_min = minute, .tm_hour = hour, .tm_mday = day, .tm_year = 124, .tm_isdst = -1};
  return std::mktime(&time);
}

size_t Count(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The entries of a definition and of a cycle are headed by the moment that each took, once, and
// not by the clock of the moment each entry happens to be written. Those before the definition
// have the daemon's start for theirs.
TEST(DaemonLog, TheEntriesOfACycleShareTheHeaderOfItsMoment) {
  Registration registration({.startTime = "up=lunes/08:00 down=viernes/18:00",
                             .serviceName = "Cabecera",
                             .startDirectory = ".",
                             .program = "true"});
  Daemon daemon(registration);
  ASSERT_TRUE(daemon.Define(January(3, 12)));
  ASSERT_TRUE(daemon.Cycle(January(3, 12, 1)));
  const std::string log = test::Read_File("kivd.log");
  EXPECT_THAT(log, HasSubstr("2024/01/03 12:00:00 Wednesday, Version 12.02a\nID:"));
  EXPECT_THAT(log, HasSubstr("2024/01/03 12:01:00 Wednesday, Version 12.02a\nID:"));
  EXPECT_EQ(Count(log, "Version 12.02a"), 3) << log;
}

}  // namespace
}  // namespace kiv::kivd
