/*
 * Converts between HHMMSS text, separate parts and a count of seconds, and does its sums in
 * seconds. Texts built from parts or seconds go through Time_Set, which checks the ranges before
 * it writes, so a refused value leaves the caller's output as it was. Reading goes the other way:
 * the parts are cut out by position and checked before they are added up. Format_Duration stands
 * apart, since its spans may be negative or longer than 99 hours.
 */
#include "qz/values/times.h"

#include <fmt/format.h>

#include <array>
#include <cstdlib>

#include "qz/base/clock.h"
#include "qz/base/local_time.h"
#include "qz/values/dates.h"
#include "qz/values/number_text.h"
#include "qz/values/text_scan.h"

namespace kiv {
namespace {

// The first hour count that is refused. Read_Three_Numbers also uses it for a number that cannot
// be converted, because 100 is out of range for hours, minutes and seconds alike.
constexpr int kHoursLimit = 100;

constexpr int Total_Seconds(int hours, int minutes, int seconds) {
  return hours * kSecondsPerHour + minutes * kSecondsPerMinute + seconds;
}

// Three integers with a ':' between them; whatever follows is ignored.
std::optional<std::array<int, 3>> Read_Three_Numbers(std::string_view text) {
  std::array<int, 3> numbers{};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    // The ':' must follow the digits directly, so "12 :30:00" is refused, while blanks after a ':'
    // are skipped by Take_Sign.
    if (i > 0 && !text.starts_with(':')) return std::nullopt;
    if (i > 0) text.remove_prefix(1);
    // Converted while the sign and digits are still in front; the two scanning steps below move
    // the text past them.
    const auto number = Text_To_Integer(ValueType::Int32, text);
    scan::Take_Sign(text);
    if (scan::Take_Digits(text).empty()) return std::nullopt;
    numbers[i] = static_cast<int>(number.value_or(kHoursLimit));
  }
  return numbers;
}

}  // namespace

int Time_Hours(std::string_view time) { return Text_Field_To_Int(time, 0, 2); }
int Time_Minutes(std::string_view time) { return Text_Field_To_Int(time, 2, 2); }
int Time_Seconds(std::string_view time) { return Text_Field_To_Int(time, 4, 2); }

TimeStatus Time_Validate(std::string_view time) {
  return Time_Validate_Parts(Time_Hours(time), Time_Minutes(time), Time_Seconds(time));
}

// The first bad part decides the answer: 12, 60, 75 gives BadMinutes, although the seconds are
// wrong too.
TimeStatus Time_Validate_Parts(int hours, int minutes, int seconds) {
  if (hours < 0 || hours >= kHoursLimit) return TimeStatus::BadHours;
  if (minutes < 0 || minutes >= kMinutesPerHour) return TimeStatus::BadMinutes;
  if (seconds < 0 || seconds >= kSecondsPerMinute) return TimeStatus::BadSeconds;
  return TimeStatus::Ok;
}

// The range check keeps each part to two digits without a sign, so the result has exactly six
// characters.
TimeStatus Time_Set(std::string& out, int hours, int minutes, int seconds) {
  const TimeStatus status = Time_Validate_Parts(hours, minutes, seconds);
  if (status == TimeStatus::Ok) out = fmt::format("{:02}{:02}{:02}", hours, minutes, seconds);
  return status;
}

// 3725 splits into 1, 2 and 5 and gives "010205". A negative count is refused because C++
// remainders keep its sign: -5 gives BadSeconds, -3600 gives BadHours.
TimeStatus Time_From_Seconds(std::string& out, std::int32_t seconds) {
  return Time_Set(out, seconds / kSecondsPerHour, seconds % kSecondsPerHour / kSecondsPerMinute,
                  seconds % kSecondsPerMinute);
}

std::optional<std::int32_t> Time_To_Seconds(std::string_view time) {
  if (Time_Validate(time) != TimeStatus::Ok) return std::nullopt;
  return Total_Seconds(Time_Hours(time), Time_Minutes(time), Time_Seconds(time));
}

// Both times are read before the output is written, so `out` may be the string that one of them
// views. "995959" and "000001" add up to 360000 seconds, which is hour 100 and therefore false.
bool Time_Add(std::string_view first, std::string_view second, std::string& out) {
  const auto firstSeconds = Time_To_Seconds(first);
  const auto secondSeconds = Time_To_Seconds(second);
  return firstSeconds && secondSeconds &&
         Time_From_Seconds(out, *firstSeconds + *secondSeconds) == TimeStatus::Ok;
}

TimeOrder Time_Difference(std::string_view first, std::string_view second, std::string& out) {
  const auto firstSeconds = Time_To_Seconds(first);
  const auto secondSeconds = Time_To_Seconds(second);
  if (!firstSeconds || !secondSeconds) return TimeOrder::Invalid;
  // The status needs no check: two valid times differ by at most 359999 seconds, which is
  // 99:59:59.
  Time_From_Seconds(out, std::abs(*firstSeconds - *secondSeconds));
  return *firstSeconds < *secondSeconds ? TimeOrder::Earlier : TimeOrder::NotEarlier;
}

// Date fields and the daylight flag of `out` keep what they held. Hours above 23 are passed on
// unchanged.
bool Time_To_Tm(std::string_view time, std::tm& out) {
  if (Time_Validate(time) != TimeStatus::Ok) return false;
  out.tm_hour = Time_Hours(time);
  out.tm_min = Time_Minutes(time);
  out.tm_sec = Time_Seconds(time);
  return true;
}

TimeStatus Time_From_Text_Picture(std::string_view text, std::string_view picture,
                                  std::string& out) {
  const auto numbers = Read_Three_Numbers(text);
  if (!numbers) return TimeStatus::PictureMismatch;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  // The first letter of each picture section says where the number goes, and the rest of the
  // section is skipped. With "SS:II:HH", the text "5:30:12" gives "123005". Minutes are marked by
  // I; a number under another letter is dropped and its part stays 0.
  for (const int number : *numbers) {
    const char letter = picture.empty() ? '\0' : To_Upper_Ascii(picture.front());
    if (letter == 'H') hours = number;
    if (letter == 'I') minutes = number;
    if (letter == 'S') seconds = number;
    const std::size_t colon = picture.find(':');
    picture.remove_prefix(colon == std::string_view::npos ? picture.size() : colon + 1);
  }
  return Time_Set(out, hours, minutes, seconds);
}

std::string Format_Duration(std::int64_t seconds, DurationForm form) {
  using enum DurationForm;
  if (form < DaysAndSeconds || form > HoursAndMinutes) return {};
  std::string text = seconds < 0 ? "-" : "";
  seconds = std::abs(seconds);
  std::int64_t hours = seconds / kSecondsPerHour;
  // Days appear from 24 hours on. 90061 seconds give "1 1:01:01" with days and "25:01:01" without.
  // The forms without seconds cut them off and do not round.
  if ((form == DaysAndSeconds || form == DaysAndMinutes) && hours >= kHoursPerDay) {
    text += fmt::format("{} ", hours / kHoursPerDay);
    hours %= kHoursPerDay;
  }
  text += fmt::format("{}:{:02}", hours, seconds % kSecondsPerHour / kSecondsPerMinute);
  if (form == DaysAndSeconds || form == HoursAndSeconds) {
    text += fmt::format(":{:02}", seconds % kSecondsPerMinute);
  }
  return text;
}

std::string Time_Now() {
  const auto now = Get_Time_Of_Day();
  std::string time;
  Time_Set(time, now.hour, now.minute, now.second);
  return time;
}

int Time_Set_System_Time(std::string_view time, std::int32_t* offsetSeconds) {
  const auto wanted = Time_To_Seconds(time);
  if (!wanted) return static_cast<int>(Time_Validate(time));
  const auto now = Get_Time_Of_Day();
  const int difference = *wanted - Total_Seconds(now.hour, now.minute, now.second);
  // Half an hour with the sign of the difference makes the truncating division round to the
  // nearest hour. If the clock says 14:30:10 and 11:31:00 is wanted, the difference is -10750,
  // zoneHours becomes -3, and the clock is set to 14:31:00.
  const int halfHour = difference > 0 ? kSecondsPerHour / 2 : -kSecondsPerHour / 2;
  const int zoneHours = (difference + halfHour) / kSecondsPerHour;

  constexpr int kMiddleOfSecond = 500;
  const WinError result = Set_System_Time(Time_Hours(time) - zoneHours, Time_Minutes(time),
                                          Time_Seconds(time), kMiddleOfSecond);
  if (offsetSeconds != nullptr) {
    *offsetSeconds = result == WinError::None ? zoneHours * kSecondsPerHour : difference;
  }
  return static_cast<int>(result);
}

}  // namespace kiv
