/*
 * Turns numbers into dates by printing them as whole decimals and cutting year, month and day off
 * the front. Both counts start from that reading: the actual count maps each date to a serial day
 * number and subtracts, while the 30/360 count works on the parts directly. A failed reading
 * travels up as an empty optional or kNoDayNumber and ends as a count of 0. No state is kept
 * between calls.
 */
#include "finlib/day_count.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

namespace kiv::finlib {
namespace {

constexpr int kNoDayNumber = -1;
constexpr int kDaysPerMonth = 30;
constexpr int kDaysPerYear = 360;
// The largest double has max_exponent10 + 1 = 309 whole digits, and a minus sign needs one more
// place.
constexpr size_t kLongestWholeNumber = std::numeric_limits<double>::max_exponent10 + 2;

struct Date {
  int year;
  int month;
  int day;
};

// Consumes what it reads, so successive calls walk along the text. Empty or non-numeric text
// yields nothing.
std::optional<int> Take_Number(std::string_view& text, size_t maxWidth) {
  const std::string_view field = text.substr(0, maxWidth);
  int number = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
  if (error != std::errc()) return std::nullopt;
  text.remove_prefix(static_cast<size_t>(end - field.data()));
  return number;
}

// The digits are split from the left, so a number of fewer than seven is no date.
std::optional<Date> Read_Date(double number) {
  std::array<char, kLongestWholeNumber> buffer;
  // Precision 0 rounds a fraction to the nearest whole number instead of cutting it off.
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                     std::chars_format::fixed, 0);
  std::string_view text(buffer.data(), written.ptr);
  const auto year = Take_Number(text, 4);
  const auto month = Take_Number(text, 2);
  // Seven digits leave a one-digit day; digits after the eighth are ignored.
  const auto day = Take_Number(text, 2);
  if (!year || !month || !day) return std::nullopt;
  return Date{*year, *month, *day};
}

// The Julian Day Number of a Gregorian date.
int Day_Number(double number) {
  constexpr int kDayBeforeMarchOfYearZero = 1721119;
  const auto date = Read_Date(number);
  if (!date) return kNoDayNumber;

  // Counting years from March puts the leap day last.
  const int marchYear = (12 * date->year + date->month - 3) / 12;
  const int leapDays = marchYear / 4 - marchYear / 100 + marchYear / 400;
  // 4404 is 12 * 367, so years count 367 days until twice marchYear is taken off. For March 2024
  // that leaves 738760, or 365 * 2024.
  const int daysBeforeMonth = (4404 * date->year + 367 * date->month - 1094) / 12 - 2 * marchYear;
  return daysBeforeMonth + leapDays + date->day + kDayBeforeMarchOfYearZero;
}

}  // namespace

// Takes the end first, unlike Days_30_360; swapped dates flip the sign.
double Days_Actual(double end, double start) {
  const int last = Day_Number(end);
  const int first = Day_Number(start);
  return last == kNoDayNumber || first == kNoDayNumber ? 0 : last - first;
}

double Days_30_360(double start, double end) {
  const auto first = Read_Date(start);
  const auto last = Read_Date(end);
  if (!first || !last) return 0;
  // January 31 to March 31 is 60 + 30 - 30 = 60.
  return kDaysPerYear * (last->year - first->year) + kDaysPerMonth * (last->month - first->month) +
         std::min(last->day, kDaysPerMonth) - std::min(first->day, kDaysPerMonth);
}

}  // namespace kiv::finlib
