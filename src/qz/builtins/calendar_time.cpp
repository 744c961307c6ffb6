/*
 * Converts between instants and the readings of a calendar and clock, which are kept as one count
 * of seconds. Readings come from an instant or from date and time texts, and go out through Parts,
 * which splits the count for the date, the time and the formatted text. A shift to another scale
 * first finds the instant behind the reading, because the local offset depends on it.
 */
#include "qz/builtins/calendar_time.h"

#include <fmt/format.h>
#include <locale.h>

#include <array>

#include "qz/base/clock.h"
#include "qz/base/local_time.h"
#include "qz/base/text.h"
#include "qz/base/time_offsets.h"
#include "qz/values/dates.h"
#include "qz/values/times.h"

namespace kiv {
namespace {

// Letters that are handed to strftime. Anything else after a '%' is copied as plain text.
constexpr std::string_view kDirectives = "aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%";
constexpr std::string_view kNumericDirectives = "CdeHIjmMSUVWyY";
constexpr size_t kLongestDirectiveText = 128;

std::string Date_Or_Today(std::string_view date) {
  return Is_Blank_Date(date) ? Date_Today() : std::string(date);
}

int64_t Offset_From_Utc(TimeScale scale, int64_t instant) {
  if (scale == TimeScale::Utc) return 0;
  return scale == TimeScale::Ds ? DS_Utc_Offset() : Local_Utc_Offset(instant);
}

std::string Native_Directive(char letter, bool alternate) {
  if (alternate && letter == 'x') return "%A, %B %d, %Y";
  if (alternate && letter == 'c') return "%A, %B %d, %Y %H:%M:%S";
  // "%#d" becomes "%-d", the glibc form without padding. For a letter that is not numeric the '#'
  // has no effect, so "%#B" becomes "%B".
  const bool unpadded = alternate && kNumericDirectives.find(letter) != std::string_view::npos;
  return (unpadded ? "%-" : "%") + std::string(1, letter);
}

std::string Format_In_C_Locale(const std::string& directive, const std::tm& parts) {
  static const locale_t plain = newlocale(LC_ALL_MASK, "C", nullptr);
  std::array<char, kLongestDirectiveText> text{};
  // strftime_l answers 0 when the text does not fit, which gives an empty text here.
  return {text.data(), strftime_l(text.data(), text.size(), directive.c_str(), &parts, plain)};
}

}  // namespace

bool Is_Blank_Date(std::string_view date) { return Skip_Chars_In(date, " 0").empty(); }

CalendarTime CalendarTime::LocalAt(int64_t instant) {
  return CalendarTime(instant + Local_Utc_Offset(instant));
}

std::optional<CalendarTime> CalendarTime::FromTexts(std::string_view date, std::string_view time) {
  const std::optional<int32_t> days = Days_Between(Date_Or_Today(date), "19700101");
  const std::optional<int32_t> seconds = Time_To_Seconds(time);
  if (!days || !seconds) return std::nullopt;
  // One day after the start of 1970, at 01:00:00, this is 86400 + 3600 = 90000.
  return CalendarTime(*days * kSecondsPerDay + *seconds);
}

std::optional<CalendarTime> CalendarTime::FromFields(std::string_view date, std::string_view time) {
  const std::string day = Date_Or_Today(date);
  std::tm parts{.tm_sec = Time_Seconds(time),
                .tm_min = Time_Minutes(time),
                .tm_hour = Time_Hours(time),
                .tm_mday = Date_Day(day),
                .tm_mon = Date_Month(day) - 1,
                .tm_year = Date_Year(day) - kTmFirstYear};
  // timegm applies no zone and carries fields that are too great: hour 25 becomes hour 1 of the
  // next day.
  const int64_t seconds = timegm(&parts);
  // A negative count is a moment before 1970 or the -1 by which timegm reports failure. Both give
  // none.
  return seconds < 0 ? std::nullopt : std::optional(CalendarTime(seconds));
}

int64_t CalendarTime::Instant(TimeScale scale) const {
  // The reading can stand in for the instant here, because the DS and UTC offsets do not look at
  // it. The local one does, so mktime handles that case below.
  if (scale != TimeScale::Local) return seconds_ - Offset_From_Utc(scale, seconds_);
  std::tm parts = Parts();
  // A negative value makes mktime find out for itself whether daylight saving applies.
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

CalendarTime CalendarTime::Shifted(TimeScale from, TimeScale to) const {
  const int64_t instant = Instant(from);
  // Between DS and local time the difference comes from one function in both directions, with its
  // sign turned for the way back.
  if (from == TimeScale::Ds && to == TimeScale::Local) return *this + DS_Local_Difference(instant);
  if (from == TimeScale::Local && to == TimeScale::Ds) return *this + -DS_Local_Difference(instant);
  // From DS at an offset of 3600 to UTC this adds 0 - 3600, so 10:00:00 becomes 09:00:00.
  return *this + (Offset_From_Utc(to, instant) - Offset_From_Utc(from, instant));
}

std::tm CalendarTime::Parts() const {
  std::tm parts{};
  const std::time_t seconds = seconds_;
  gmtime_r(&seconds, &parts);
  return parts;
}

std::string CalendarTime::Date() const {
  const std::tm parts = Parts();
  return fmt::format("{:04}{:02}{:02}", parts.tm_year + kTmFirstYear, parts.tm_mon + 1,
                     parts.tm_mday);
}

std::string CalendarTime::Time() const {
  const std::tm parts = Parts();
  return fmt::format("{:02}{:02}{:02}", parts.tm_hour, parts.tm_min, parts.tm_sec);
}

std::string CalendarTime::Format(std::string_view format, int milliseconds) const {
  std::tm parts = Parts();
  // The date and time shown stay those of the reading. Only the zone fields are taken from the
  // machine, for the moment at which its clock shows this reading.
  const std::tm local = Local_Time_Parts(Instant(TimeScale::Local));
  parts.tm_isdst = local.tm_isdst;
  parts.tm_gmtoff = local.tm_gmtoff;
  parts.tm_zone = local.tm_zone;

  std::string text;
  bool showedMilliseconds = false;
  while (!format.empty()) {
    const bool alternate = format.starts_with("%#");
    const size_t letterAt = alternate ? 2 : 1;
    // The null character is in no list of directives, so ordinary characters and a '%' at the very
    // end fall through to the plain copy.
    const char letter = format.front() == '%' && letterAt < format.size() ? format[letterAt] : '\0';
    if (letter == 's' && !showedMilliseconds) {
      text += fmt::format("{:03}", milliseconds);
      // A second "%s" is no directive any more and is copied: with 7 milliseconds, "%s %s" gives
      // "007 %s".
      showedMilliseconds = true;
    } else if (kDirectives.find(letter) != std::string_view::npos) {
      text += Format_In_C_Locale(Native_Directive(letter, alternate), parts);
    } else {
      text += format.front();
      format.remove_prefix(1);
      continue;
    }
    format.remove_prefix(letterAt + 1);
  }
  return text;
}

}  // namespace kiv
