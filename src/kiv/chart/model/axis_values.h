// Programs hold times and dates as the numbers HHMMSS, YYYYMMDD and YYYYMMDDHHMMSS. The chart works
// in OLE dates: days since 30 December 1899, with the time as the fraction.
#pragma once

#include <optional>

#include "qz/base/clock.h"
#include "qz/values/dates.h"

namespace kiv::chart {

enum class ChartValueType { None = 0, Number = 1, Time = 2, Date = 4, DateTime = 8, Text = 16 };

constexpr bool Has_Date(ChartValueType type) {
  return type == ChartValueType::Date || type == ChartValueType::DateTime;
}
constexpr bool Is_Temporal(ChartValueType type) {
  return type == ChartValueType::Time || Has_Date(type);
}

inline constexpr double kOneMinute = static_cast<double>(kSecondsPerMinute) / kSecondsPerDay;

// Every field is -1 for what is no date.
struct DateTimeParts {
  int year = -1;
  int month = -1;
  int day = -1;
  int hour = -1;
  int minute = -1;
  int second = -1;

  bool IsValid() const { return year >= 0; }
};

// Fields beyond their range carry into the next.
double Ole_Date(const DateTimeParts& parts);
DateTimeParts Split_Ole_Date(double date);

// Completes a year, or a year and month, to YYYYMMDD.
std::optional<double> Normalize_Date_Number(double value);

// None for what the type cannot hold. A time is placed on `baseDate`.
std::optional<double> Value_To_Ole_Date(ChartValueType type, double value, DateParts baseDate);
// In days. Years and months are as long as those that follow `baseDate`.
std::optional<double> Interval_To_Ole_Span(ChartValueType type, double interval,
                                           DateParts baseDate);
double Ole_Date_To_Value(ChartValueType type, double date);

}  // namespace kiv::chart
