#include "qz/base/local_time.h"

#include <fmt/format.h>

#include "qz/base/clock.h"

namespace kiv {
namespace {

std::time_t To_Seconds(std::tm local) {
  local.tm_isdst = -1;  // whatever holds on that day
  return std::mktime(&local);
}

std::time_t Same_Time_On(int year, int month, int day, std::time_t now) {
  std::tm local = Local_Time_Parts(now);
  local.tm_year = year - kTmFirstYear;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  return To_Seconds(local);
}

WinError Move_System_Clock(std::time_t seconds, int millis) {
  const bool done =
      Set_System_Clock(std::chrono::seconds(seconds) + std::chrono::milliseconds(millis));
  return done ? WinError::None : WinError::PrivilegeNotHeld;
}

}  // namespace

LocalDate Get_Date() {
  const std::tm local = Local_Time_Parts(Clock_Seconds_Dated());
  return {local.tm_year + kTmFirstYear, local.tm_mon + 1, local.tm_mday, local.tm_wday + 1};
}

LocalTimeOfDay Get_Time_Of_Day() {
  const std::tm local = Local_Time_Parts(Clock_Seconds());
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

std::uint32_t Clock_Seconds() { return Clock_Time_Millis_Raw().seconds; }

std::uint32_t Clock_Seconds_Dated() { return Clock_Time_Seconds(); }

std::tm Local_Time_Parts(std::int64_t secondsSince1970) {
  const std::time_t time = secondsSince1970;
  std::tm local{};
  return localtime_r(&time, &local) != nullptr ? local : std::tm{};
}

std::string Format_Time_Of_Day() {
  const std::tm local = Local_Time_Parts(Clock_Time_Seconds());
  return fmt::format("{:02}:{:02}:{:02} ", local.tm_hour, local.tm_min, local.tm_sec);
}

WinError Set_System_Date(int year, int month, int day) {
  const std::time_t now = Clock_Seconds();
  const std::time_t requested = Same_Time_On(year, month, day, Clock_Seconds_Dated());
  if (requested - now < kSecondsPerDay) return WinError::None;
  return Move_System_Clock(Same_Time_On(year, month, day, now), 0);
}

WinError Set_System_Time(int hour, int minute, int second, int millis) {
  std::tm local =
      Local_Time_Parts(std::chrono::floor<std::chrono::seconds>(Get_System_Clock()).count());
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  return Move_System_Clock(To_Seconds(local), millis);
}

}  // namespace kiv
