/*
 * Checks dates and calculates with them; a date is the text YYYYMMDD. Date_Split cuts it into
 * parts and validates them, and much of the rest builds on that. Differences in days and weekdays
 * use a continuous day number from Date_To_Day_Number, whose inverse is Date_From_Day_Number,
 * while the 360-day counts and Date_Add_Months work on the parts. Date_From_Text_Picture brings
 * typed text into the same form. The all-zero date passes validation but has no day number.
 */
#include "qz/values/dates.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/code_page.h"
#include "qz/base/language.h"
#include "qz/base/local_time.h"
#include "qz/values/number_words.h"
#include "qz/values/text_scan.h"

namespace kiv {
namespace {

constexpr int kFebruary = 2;
constexpr int kMonthsPerYear = 12;
constexpr int kDaysPerWeek = 7;
constexpr int kLastYear = 9999;
constexpr int kCommercialMonth = 30;
constexpr int kLongestMonth = 31;
constexpr int kTwentiethCentury = 1900;
constexpr int kTwentyFirstCentury = 2000;
constexpr int kYearsPerCentury = 100;
constexpr std::int64_t kLowestDayNumber = 1721119;  // The day before 1 March of year 0.

constexpr int kFirstTypedYear = 1885;
constexpr int kLastTypedYear = 2100;
constexpr int kLastShortYearOfThisCentury = 50;

using MonthNames = std::array<std::string_view, kMonthsPerYear>;

constexpr MonthNames kSpanishMonths = {"Enero",      "Febrero", "Marzo",     "Abril",
                                       "Mayo",       "Junio",   "Julio",     "Agosto",
                                       "Septiembre", "Octubre", "Noviembre", "Diciembre"};
constexpr MonthNames kEnglishMonths = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
constexpr std::size_t kAbbreviationLength = 3;

// By language, then from Monday.
constexpr std::array<std::array<std::string_view, kDaysPerWeek>, 3> kWeekdays = {{
    {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"},
    {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
    {"Segunda-feira", "Terça-feira", "Quarta-feira", "Quinta-feira", "Sexta-feira", "Sábado",
     "Domingo"},
}};

bool Is_Month(int month) { return month >= 1 && month <= kMonthsPerYear; }

// Portuguese uses the English names.
std::string_view Name_Of_Month(int month) {
  if (!Is_Month(month)) return {};
  const MonthNames& names = Get_Language() == Language::Spanish ? kSpanishMonths : kEnglishMonths;
  return names[static_cast<std::size_t>(month - 1)];
}

// A month out of range would count as having 31 days, so Date_Validate checks the month first.
int Days_In_Month(int year, int month) {
  if (month == kFebruary) return Is_Leap_Year(year) ? 29 : 28;
  return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

bool Is_End_Of_February(const DateParts& date) {
  return date.month == kFebruary && date.day == Days_In_Month(date.year, kFebruary);
}

int Months_Between(const DateParts& from, const DateParts& to) {
  return (to.year - from.year) * kMonthsPerYear + to.month - from.month;
}

std::string Date_Text(int year, int month, int day) {
  return fmt::format("{:04}{:02}{:02}", year, month, day);
}

bool Is_Date_Separator(char c) { return c == '-' || c == '/' || c == ':'; }

struct TypedDate {
  std::string day;
  std::string month;
  std::string year;

  // False when the character does not belong under this letter of the picture.
  bool Add(char letter, char c) {
    if (letter == 'D') return Is_Digit(c) && Append(day, c, 2);
    if (letter == 'Y') return Is_Digit(c) && Append(year, c, 4);
    return letter == 'M' && Append(month, c, kAbbreviationLength);
  }

  static bool Append(std::string& field, char c, std::size_t limit) {
    field += c;
    return field.size() <= limit;
  }
};

// Walks text and picture together. With DD/MM/YYYY, 5/3/24 has its first separator under the
// second D, so the position jumps to the picture's own separator and the 3 falls under M; the
// result is day 5, month 3, year 24. A dash, slash or colon matches any of the three. Beyond the
// picture only separators are accepted.
std::optional<TypedDate> Split_By_Picture(std::string_view text, std::string picture) {
  std::ranges::transform(picture, picture.begin(), To_Upper_Ascii);
  const bool namedMonth = picture.find("MMM") != std::string::npos;
  TypedDate typed;
  std::size_t position = 0;
  for (const char c : text) {
    const char letter = position < picture.size() ? picture[position] : '\0';
    if (!Is_Date_Separator(c)) {
      if (!typed.Add(letter, c)) return std::nullopt;
    } else if (letter == 'M' && namedMonth) {
      return std::nullopt;
    } else if (letter == 'D' || letter == 'M' || letter == 'Y') {
      // The field was typed with fewer digits than the picture has.
      position = std::min(picture.find_first_of("/-:", position), picture.size());
    }
    ++position;
  }
  return typed;
}

// One or two characters must be digits. Three must begin a Spanish or English month name, in
// either case and whatever the current language, so ENE and jan both give 1. An empty month gives
// 0, which Date_Set refuses.
std::optional<int> Typed_Month(std::string_view month) {
  if (month.size() < kAbbreviationLength) {
    if (!std::ranges::all_of(month, Is_Digit)) return std::nullopt;
    return Text_Field_To_Int(month, 0, month.size());
  }
  const auto matches = [&](std::string_view name) {
    return std::ranges::equal(name.substr(0, kAbbreviationLength), month, {}, To_Upper_Ascii,
                              To_Upper_Ascii);
  };
  for (std::size_t i = 0; i < kSpanishMonths.size(); ++i) {
    if (matches(kSpanishMonths[i]) || matches(kEnglishMonths[i])) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

// 24 becomes 2024, 50 becomes 2050 and 51 becomes 1951. Longer years are taken as they stand and
// must lie in 1885 to 2100.
std::optional<int> Typed_Year(std::string_view digits) {
  const int year = Text_Field_To_Int(digits, 0, digits.size());
  if (digits.size() <= 2) {
    return year + (year <= kLastShortYearOfThisCentury ? kTwentyFirstCentury : kTwentiethCentury);
  }
  if (year < kFirstTypedYear || year > kLastTypedYear) return std::nullopt;
  return year;
}

}  // namespace

// Reads up to a zero byte, skips blanks before the digits and yields 0 when there are none or the
// offset is past the end. At most nine digits are used, as 999999999 still fits an int.
int Text_Field_To_Int(std::string_view text, std::size_t offset, std::size_t length) {
  constexpr std::size_t kDigitsThatFit = 9;
  text = Until_Nul(text);
  text = scan::Without_Leading(text.substr(std::min(offset, text.size()), length), ' ');
  int value = 0;
  for (const char digit : scan::Take_Digits(text).substr(0, kDigitsThatFit)) {
    value = value * 10 + (digit - '0');
  }
  return value;
}

int Date_Year(std::string_view date) { return Text_Field_To_Int(date, 0, 4); }
int Date_Month(std::string_view date) { return Text_Field_To_Int(date, 4, 2); }
int Date_Day(std::string_view date) { return Text_Field_To_Int(date, 6, 2); }

bool Is_Leap_Year(int year) {
  // Among the years 0 to 99 this changes the answer only for 0, which is taken as 1900 and so is
  // no leap year. 1900 is a multiple of 4, so the others keep theirs.
  if (year < kYearsPerCentury) year += kTwentiethCentury;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

DateStatus Date_Validate(int year, int month, int day) {
  // Three zeros are the empty date. A caller that needs a real day has to test for it, as
  // Date_To_Day_Number does with the year.
  if (year == 0 && month == 0 && day == 0) return DateStatus::Ok;
  if (year < 1 || year > kLastYear) return DateStatus::BadYear;
  if (!Is_Month(month)) return DateStatus::BadMonth;
  if (day < 1 || day > Days_In_Month(year, month)) return DateStatus::BadDay;
  return DateStatus::Ok;
}

DateStatus Date_Validate_Text(std::string_view date) {
  DateParts parts;
  return Date_Split(date, parts);
}

DateStatus Date_Split(std::string_view date, DateParts& out) {
  out = {Date_Year(date), Date_Month(date), Date_Day(date)};
  return Date_Validate(out.year, out.month, out.day);
}

DateStatus Date_From_Number(double yyyymmdd, DateParts& out) {
  out = {};
  constexpr double kBeyondAnyDate = 1e11;
  // Written as a negation so that NaN fails too. The limit also keeps the quotient below 1e9,
  // which fits an int.
  if (!(std::fabs(yyyymmdd) < kBeyondAnyDate)) return DateStatus::BadYear;
  constexpr double kTolerance = 0.001;
  const auto yearAndMonth = static_cast<int>(yyyymmdd / 100 + kTolerance);
  out = {yearAndMonth / 100, yearAndMonth % 100, static_cast<int>(std::fmod(yyyymmdd, 100))};
  return Date_Validate(out.year, out.month, out.day);
}

DateStatus Date_Set(std::string& out, int year, int month, int day) {
  const DateStatus status = Date_Validate(year, month, day);
  if (status == DateStatus::Ok) out = Date_Text(year, month, day);
  return status;
}

// Both directions count from March, which puts the leap day at the end of the year.
std::optional<std::int32_t> Date_To_Day_Number(std::string_view date) {
  DateParts parts;
  if (Date_Split(date, parts) != DateStatus::Ok || parts.year == 0) return std::nullopt;
  // Worked for 20000101: months is 24001, and years, counted from March, is 1999. The month term
  // grows by 367 days a year, so taking off 2 * years leaves 365, and leapDays is 499 - 19 + 4 =
  // 484. The sum 1 + 733939 - 3998 + 484 + 1721119 is 2451545.
  const int months = parts.month + kMonthsPerYear * parts.year;
  const int years = (months - 3) / kMonthsPerYear;
  const int leapDays = years / 4 - years / 100 + years / 400;
  return parts.day + (367 * months - 1094) / kMonthsPerYear - 2 * years + leapDays +
         kLowestDayNumber;
}

DateStatus Date_From_Day_Number(std::string& out, std::int32_t dayNumber) {
  if (dayNumber < kLowestDayNumber) return DateStatus::BadDayNumber;
  const std::int64_t days = dayNumber - kLowestDayNumber;
  // Worked for 2451545: days is 730426 and centuries 19. Adding 19 - 4 puts back the leap days
  // that century years drop and gives 730441, counted in years of 365.25 days. That makes years
  // 1999 with 307 days left. With 30.6 days to a month from March, months is 10 and day 1; 10 is
  // past December, so the date is 1 January 2000.
  const std::int64_t centuries = (100 * days - 20) / 3652425;
  const std::int64_t julianDays = days + centuries - centuries / 4;
  const auto years = static_cast<int>((100 * julianDays - 20) / 36525);
  const auto tenthsOfDays = static_cast<int>(10 * (julianDays - std::int64_t{36525} * years / 100));
  const int months = (tenthsOfDays - 5) / 306;
  const int day = (tenthsOfDays - 306 * months + 5) / 10;
  const bool nextYear = months > 9;
  // Date_Set refuses a result in year 0 or after 9999 as BadYear.
  return Date_Set(out, nextYear ? years + 1 : years, nextYear ? months - 9 : months + 3, day);
}

std::optional<std::int32_t> Days_Between(std::string_view first, std::string_view second) {
  const auto firstDay = Date_To_Day_Number(first);
  const auto secondDay = Date_To_Day_Number(second);
  if (!firstDay || !secondDay) return std::nullopt;
  return *firstDay - *secondDay;
}

std::optional<std::int32_t> Days_360(std::string_view from, std::string_view to) {
  DateParts start;
  DateParts end;
  if (Date_Split(from, start) != DateStatus::Ok || Date_Split(to, end) != DateStatus::Ok) {
    return std::nullopt;
  }
  // A month counts 30 days and a day 31 counts as 30. From 20240115 to 20240310 that is 60 + 10 -
  // 15 = 55.
  return kCommercialMonth * Months_Between(start, end) + std::min(end.day, kCommercialMonth) -
         std::min(start.day, kCommercialMonth);
}

std::optional<std::int32_t> Days_360_February(std::string_view from, std::string_view to) {
  DateParts start;
  DateParts end;
  if (Date_Split(from, start) != DateStatus::Ok || Date_Split(to, end) != DateStatus::Ok) {
    return std::nullopt;
  }
  const bool startsAtEndOfFebruary = Is_End_Of_February(start);
  const int startDay =
      startsAtEndOfFebruary ? kCommercialMonth : std::min(start.day, kCommercialMonth);
  const int endDay = std::min(end.day, kCommercialMonth);

  // From 20230228 to 20230328 the plain sum would be 30 + 28 - 30 = 28. The start is the end of
  // its month and the end day reaches it, so the span is a whole month, 30.
  bool wholeMonths = startsAtEndOfFebruary && endDay >= start.day;
  // An end in late February is decided by this rule instead. 20230131 to 20230228 is a whole month
  // of 30 days, but 20240131 to 20240228 is 28, because that February ends on the 29th.
  if (end.month == kFebruary && end.day >= 28) {
    wholeMonths = Is_End_Of_February(end) && (start.day >= end.day || startsAtEndOfFebruary);
  }
  return kCommercialMonth * Months_Between(start, end) + (wholeMonths ? 0 : endDay - startDay);
}

std::string Date_Add_Months(std::string_view date, int months) {
  const std::int64_t fromJanuary = std::int64_t{Date_Month(date)} - 1 + months;
  // The remainder is made non-negative so that the year steps back with negative months. 20240131
  // less 1 month has fromJanuary -1, monthIndex 11 and year 2023, giving 20231231; plus 1 month it
  // gives 20240229.
  const std::int64_t monthIndex = (fromJanuary % kMonthsPerYear + kMonthsPerYear) % kMonthsPerYear;
  const int year = Date_Year(date) + static_cast<int>((fromJanuary - monthIndex) / kMonthsPerYear);
  const int month = static_cast<int>(monthIndex) + 1;
  // Only the shorter months pull the day in; a day that no month has is left as it came.
  const int lastDay = Days_In_Month(year, month);
  const int day = Date_Day(date);
  return Date_Text(year, month, lastDay < kLongestMonth ? std::min(day, lastDay) : day);
}

int Day_Of_Week(std::string_view date) {
  const auto dayNumber = Date_To_Day_Number(date);
  // A day number divisible by 7 is a Monday, so Monday is 1 and Sunday 7, and 0 means no day.
  // 20000101 has 2451545, remainder 5, and gives 6, a Saturday.
  return dayNumber ? *dayNumber % kDaysPerWeek + 1 : 0;
}

std::string Weekday_Name(std::string_view date) {
  const auto weekday = static_cast<std::size_t>(Day_Of_Week(date));
  if (weekday == 0) return {};
  // The language's value selects the row, so the rows of kWeekdays must follow that enum's order.
  // Unlike the month names, these hold accents and need the conversion.
  return From_Utf8(kWeekdays[static_cast<std::size_t>(Get_Language())][weekday - 1]);
}

std::string_view Month_Name(std::string_view date) { return Name_Of_Month(Date_Month(date)); }

std::string_view Month_Abbreviation(int month) {
  return Name_Of_Month(month).substr(0, kAbbreviationLength);
}

std::string Year_In_Words(std::string_view date) {
  const auto year = static_cast<std::int16_t>(Date_Year(date));
  return year == 0 ? std::string() : Number_To_Words(year);
}

bool Date_To_Tm(std::string_view date, std::tm& out) {
  DateParts parts;
  if (Date_Split(date, parts) != DateStatus::Ok) return false;
  out.tm_year = parts.year - kTmFirstYear;
  out.tm_mon = parts.month - 1;
  out.tm_mday = parts.day;
  // With -1, mktime works out itself whether summer time applies. The time fields are left to the
  // caller.
  out.tm_isdst = -1;
  return true;
}

DateStatus Date_From_Text_Picture(std::string_view text, std::string_view picture,
                                  std::string& out) {
  const auto typed = Split_By_Picture(Until_Nul(text), std::string(picture));
  if (!typed) return DateStatus::PictureMismatch;
  const auto month = Typed_Month(typed->month);
  if (!month) return DateStatus::PictureMismatch;
  const auto year = Typed_Year(typed->year);
  if (!year) return DateStatus::BadYear;
  return Date_Set(out, *year, *month, Text_Field_To_Int(typed->day, 0, typed->day.size()));
}

std::string Date_Today() {
  const auto today = Get_Date();
  return Date_Text(today.year, today.month, today.day);
}

int Date_Set_System_Date(std::string_view date) {
  DateParts parts;
  const DateStatus status = Date_Split(date, parts);
  // A refused date returns its DateStatus and the clock is not touched; otherwise the number is
  // the result of Set_System_Date.
  if (status != DateStatus::Ok) return static_cast<int>(status);
  return static_cast<int>(Set_System_Date(parts.year, parts.month, parts.day));
}

}  // namespace kiv
