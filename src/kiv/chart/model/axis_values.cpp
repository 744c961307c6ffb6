/*
 * Converts between the digit-packed numbers of programs and OLE dates. Value_To_Ole_Date checks
 * the number, cuts it into fields with Split_Digits and counts days with Ole_Date;
 * Ole_Date_To_Value goes back through Split_Ole_Date. Interval_To_Ole_Span shares the digit
 * splitting but measures a length from a base date. Types without a date or time pass through
 * unchanged.
 */
#include "kiv/chart/model/axis_values.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "qz/values/times.h"

namespace kiv::chart {
namespace {

namespace chrono = std::chrono;

constexpr chrono::sys_days kOleEpoch{chrono::year(1899) / 12 / 30};
constexpr double kFirstOleDate = -657434;   // the year 100
constexpr double kEndOfOleDates = 2958466;  // the year 10000

// The smallest numbers with a digit too many.
constexpr double kTimeLimit = 1e6;
constexpr double kDateLimit = 1e8;
constexpr double kDateTimeLimit = 1e14;

// The digits as YYYYMMDDHHMMSS, with leading zeros.
DateTimeParts Split_Digits(double number) {
  // 20240315093000 yields second 0, minute 30, hour 9, day 15 and month 3, and leaves 2024 as the
  // year. A fraction is cut off. Callers check the number with Fits first, which keeps the cast in
  // range.
  auto digits = static_cast<int64_t>(number);
  DateTimeParts parts;
  for (int* field : {&parts.second, &parts.minute, &parts.hour, &parts.day, &parts.month}) {
    *field = static_cast<int>(digits % 100);
    digits /= 100;
  }
  parts.year = static_cast<int>(digits);
  return parts;
}

// Rounds before comparing, so 999999.6 is refused as a time because it would round to seven
// digits. NaN fails the first test.
bool Fits(double value, double limit) { return value >= 0 && std::round(value) < limit; }

std::optional<double> Time_On(DateParts day, double hhmmss) {
  if (!Fits(hhmmss, kTimeLimit)) return std::nullopt;
  DateTimeParts time = Split_Digits(hhmmss);
  // Excess seconds or minutes move up to the next full unit instead of being carried exactly:
  // 127590 becomes 12:76:00 and then 13:00:00. Hours stop at 24, which falls on the next day.
  if (time.second >= kSecondsPerMinute) {
    time.second = 0;
    ++time.minute;
  }
  if (time.minute >= kMinutesPerHour) {
    time.minute = 0;
    ++time.hour;
  }
  return Ole_Date({day.year, day.month, day.day,
                   std::min(time.hour, static_cast<int>(kHoursPerDay)), time.minute, time.second});
}

std::optional<double> Date_And_Time(double number) {
  if (!Fits(number, kDateTimeLimit)) return std::nullopt;
  const DateTimeParts parts = Split_Digits(number);
  // The empty date is valid for a program, but has no place on an axis.
  if (parts.month == 0 || Date_Validate(parts.year, parts.month, parts.day) != DateStatus::Ok ||
      Time_Validate_Parts(parts.hour, parts.minute, parts.second) != TimeStatus::Ok) {
    return std::nullopt;
  }
  return Ole_Date(parts);
}

double Day_Fraction(const DateTimeParts& parts) {
  // May exceed one day, which Span_From relies on: 30 hours give 1.25.
  return static_cast<double>(parts.hour * kSecondsPerHour + parts.minute * kSecondsPerMinute +
                             parts.second) /
         kSecondsPerDay;
}

double Span_From(DateParts base, double digits) {
  const DateTimeParts span = Split_Digits(digits);
  // The span's fields are added to the base date and the difference is taken, so calendar lengths
  // count: one month from 1 January is 31 days.
  const double days =
      Ole_Date({base.year + span.year, base.month + span.month, base.day + span.day, 0, 0, 0}) -
      Ole_Date({base.year, base.month, base.day, 0, 0, 0});
  return days + Day_Fraction(span);
}

}  // namespace

double Ole_Date(const DateTimeParts& parts) {
  // Adding months carries into the year, so month 14 of 2024 is February 2025. Days are added as a
  // plain count from the first of the month, which lets day 31 of February run into March.
  const auto month = chrono::year(parts.year) / 1 + chrono::months(parts.month - 1);
  const auto days = (chrono::sys_days(month / 1) - kOleEpoch).count() + parts.day - 1;
  return days + Day_Fraction(parts);
}

DateTimeParts Split_Ole_Date(double date) {
  // Written as a negation so that NaN is refused too.
  if (!(date >= kFirstOleDate && date < kEndOfOleDates)) return {};
  // Rounding to whole seconds comes before the split, so a time just short of midnight moves to
  // the next day and no field shows 60 seconds.
  const auto moment = kOleEpoch + chrono::seconds(std::llround(date * kSecondsPerDay));
  // Floor, not truncation, keeps the time of day positive before the epoch: -0.25 is 18:00 on 29
  // December 1899.
  const auto midnight = chrono::floor<chrono::days>(moment);
  const chrono::year_month_day day(midnight);
  const auto seconds = static_cast<int>((moment - midnight).count());
  return {static_cast<int>(day.year()),
          static_cast<int>(static_cast<unsigned>(day.month())),
          static_cast<int>(static_cast<unsigned>(day.day())),
          static_cast<int>(seconds / kSecondsPerHour),
          static_cast<int>(seconds / kSecondsPerMinute % kMinutesPerHour),
          static_cast<int>(seconds % kSecondsPerMinute)};
}

std::optional<double> Normalize_Date_Number(double value) {
  if (!Fits(value, kDateLimit)) return std::nullopt;
  const int64_t number = std::llround(value);
  const int64_t lastDigit = number % 10;
  // The digit count decides: 24 and 2024 become 20240101, 20243 and 202403 become 20240301, and
  // 2024035 becomes 20240305. Other lengths, 0 included, give none.
  switch (std::to_string(number).size()) {
    case 2: return (2000 + number) * 10000 + 101;
    case 4: return number * 10000 + 101;
    case 5: return number / 10 * 10000 + lastDigit * 100 + 1;
    case 6: return number * 100 + 1;
    case 7: return number / 10 * 100 + lastDigit;
    case 8: return number;
    default: return std::nullopt;
  }
}

std::optional<double> Value_To_Ole_Date(ChartValueType type, double value, DateParts baseDate) {
  switch (type) {
    case ChartValueType::Time: return Time_On(baseDate, value);
    case ChartValueType::Date: {
      const std::optional<double> date = Normalize_Date_Number(value);
      // Appends a midnight time, so that the day is validated in the same place as a full date and
      // time.
      return date ? Date_And_Time(*date * kTimeLimit) : std::nullopt;
    }
    case ChartValueType::DateTime: return Date_And_Time(value);
    default: return value;
  }
}

std::optional<double> Interval_To_Ole_Span(ChartValueType type, double interval,
                                           DateParts baseDate) {
  switch (type) {
    case ChartValueType::Time:
      if (!Fits(interval, kTimeLimit)) return std::nullopt;
      return Span_From(baseDate, interval);
    case ChartValueType::Date:
      if (!Fits(interval, kDateLimit)) return std::nullopt;
      // Measured from 1 January of the base year, not from the base date. Dropping the fraction
      // first keeps it from spilling into the time digits.
      return Span_From({baseDate.year, 1, 1}, std::trunc(interval) * kTimeLimit);
    case ChartValueType::DateTime:
      if (!Fits(interval, kDateTimeLimit)) return std::nullopt;
      return Span_From(baseDate, interval);
    default: return interval;
  }
}

double Ole_Date_To_Value(ChartValueType type, double date) {
  if (!Is_Temporal(type)) return date;
  const DateTimeParts parts = Split_Ole_Date(date);
  if (!parts.IsValid()) return -1;
  const double day = parts.year * 10000 + parts.month * 100 + parts.day;
  const double time = parts.hour * 10000 + parts.minute * 100 + parts.second;
  if (type == ChartValueType::Time) return time;
  return type == ChartValueType::Date ? day : day * kTimeLimit + time;
}

}  // namespace kiv::chart
