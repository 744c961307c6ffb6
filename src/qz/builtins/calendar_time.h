// A date and a time of day as a calendar and a clock show them, in no zone. Every day has 24 hours,
// so adding to one is the same on the days that daylight saving changes.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

enum class TimeScale { Local, Ds, Utc };

class CalendarTime {
 public:
  // What the machine's clock shows at an instant.
  static CalendarTime LocalAt(int64_t instant);
  // A blank date is today. None when either text is not valid.
  static std::optional<CalendarTime> FromTexts(std::string_view date, std::string_view time);
  // The same without checks: a field that is too great carries into the next.
  static std::optional<CalendarTime> FromFields(std::string_view date, std::string_view time);

  CalendarTime operator+(int64_t seconds) const { return CalendarTime(seconds_ + seconds); }

  // The same moment on another scale.
  CalendarTime Shifted(TimeScale from, TimeScale to) const;
  // The moment at which the scale shows this.
  int64_t Instant(TimeScale scale) const;

  std::string Date() const;  // YYYYMMDD
  std::string Time() const;  // HHMMSS

  // By the directives of strftime in the C locale, with the machine's zone for "%z" and "%Z". A '#'
  // drops leading zeros or asks for the long date, and the first "%s" stands for the milliseconds.
  std::string Format(std::string_view format, int milliseconds) const;

 private:
  explicit CalendarTime(int64_t seconds) : seconds_(seconds) {}

  std::tm Parts() const;

  int64_t seconds_;  // since 1970-01-01 00:00:00
};

// Nothing but blanks and zeros.
bool Is_Blank_Date(std::string_view date);

}  // namespace kiv
