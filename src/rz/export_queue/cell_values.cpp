/*
 * Turns the text of a number or a date into the plain value a spreadsheet stores, plus a P item
 * that shows it much as it was written. XL_Number_Format and XL_Date_Value rewrite the caller's
 * string in place; the first expects a text that XL_Is_Number has accepted, while the second does
 * its own checks. The user's regional settings are shared state, kept from one
 * XL_Read_Regional_Settings to the next, and decide the separator and year letter of date items.
 */
#include "rz/export_queue/cell_values.h"

#include <algorithm>
#include <array>

#include "platform/code_page.h"
#include "qz/base/language.h"
#include "qz/base/number_text.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "qz/values/dates.h"
#include "rz/export_queue/format/number_formats.h"

namespace kiv {
namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr size_t kGroupDigits = 3;
constexpr size_t kMonthNameLength = 3;
constexpr int kLastYearOfThisCentury = 50;
constexpr int kThisCentury = 2000;
constexpr int kLastCentury = 1900;
// The spreadsheets count a 29 February 1900, so their day 0 lies a day early.
constexpr std::string_view kSerialEpoch = "18991230";

using MonthNames = std::array<std::string_view, 12>;
constexpr MonthNames kSpanishMonths{"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                    "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
constexpr MonthNames kEnglishMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

UserLocale& Regional_Settings() {
  // Filled on first use, then replaced through the returned reference by
  // XL_Read_Regional_Settings.
  static UserLocale locale = Read_User_Locale().value_or(UserLocale{});
  return locale;
}

bool Is_Group_Separator(char c) { return c == ',' || c == '\''; }

// The first separator may stand anywhere after a digit, the others a group apart.
std::string_view Skip_Grouped_Digits(std::string_view text) {
  size_t at = 0;
  std::optional<size_t> separator;
  for (; at < text.size(); ++at) {
    if (Is_Digit(text[at])) continue;
    // In "1,234,567" the separators stand at 1 and 5, and 5 = 1 + 3 + 1. In "1,23,4" the second
    // stands at 4, so the scan stops there and ",4" is left over.
    const bool inPlace = separator ? at == *separator + kGroupDigits + 1 : at > 0;
    if (!Is_Group_Separator(text[at]) || !inPlace) break;
    separator = at;
  }
  return text.substr(at);
}

// Gives 2 for "12,5". In "1,234" three digits follow, so the comma groups thousands, and in
// "1,234.5" the point already marks the decimals; both give npos.
size_t Find_Decimal_Comma(std::string_view text) {
  const size_t comma = text.rfind(',');
  if (comma == std::string_view::npos || text.find('.') != std::string_view::npos) {
    return std::string_view::npos;
  }
  const size_t digitsAfter = std::ranges::count_if(text.substr(comma), Is_Digit);
  // No thousands stand before a whole part of zeros: 0,125 is a fraction.
  const std::string_view whole = text.substr(0, comma);
  const bool wholeIsZero = whole.find_first_not_of(" +-0") == std::string_view::npos;
  return digitsAfter == kGroupDigits && !wholeIsZero ? std::string_view::npos : comma;
}

struct DateFields {
  std::string_view first;
  std::string_view middle;
  std::string_view year;
};

std::optional<DateFields> Split_Date(std::string_view text) {
  constexpr size_t kFirstSeparator = 2;
  // The length test must precede the look at text[2]. The first field has to be two characters
  // wide: "1/01/2024" has '0' at that place and is refused.
  if (text.size() <= kFirstSeparator || !Is_Digit(text.front())) return std::nullopt;
  const char separator = text[kFirstSeparator];
  if (separator != '/' && separator != '-') return std::nullopt;
  const std::string_view rest = text.substr(kFirstSeparator + 1);
  const size_t second = rest.find(separator);
  if (second != 2 && second != kMonthNameLength) return std::nullopt;
  const std::string_view year = rest.substr(second + 1);
  // Only the width is checked here; XL_Parse_Date refuses a year that is not all digits.
  if (year.size() != 2 && year.size() != 4) return std::nullopt;
  return DateFields{text.substr(0, kFirstSeparator), rest.substr(0, second), year};
}

// 0 for what is no number.
int Field_Number(std::string_view field) {
  return Is_Digit_String(field) ? Text_Field_To_Int(field, 0, field.size()) : 0;
}

// A field of three characters is looked up as a month name in the current language, where "Abr"
// gives 4 in Spanish; other widths are read as digits. An unknown name gives 0.
int Month_Number(std::string_view field) {
  if (field.size() != kMonthNameLength) return Field_Number(field);
  const MonthNames& names = Get_Language() == Language::Spanish ? kSpanishMonths : kEnglishMonths;
  const auto found = std::ranges::find_if(
      names, [&](std::string_view name) { return Equal_Ignoring_Case(name, field); });
  return found == names.end() ? 0 : static_cast<int>(found - names.begin()) + 1;
}

// As YYYYMMDD.
std::optional<std::string> XL_Parse_Date(const DateFields& fields, bool monthFirst) {
  if (!Is_Digit_String(fields.year)) return std::nullopt;
  int year = Field_Number(fields.year);
  // A two-digit year up to 50 falls in this century: 50 is 2050, 51 is 1951. Four digits are taken
  // as written.
  if (fields.year.size() == 2) year += year <= kLastYearOfThisCentury ? kThisCentury : kLastCentury;
  const int month = Month_Number(monthFirst ? fields.first : fields.middle);
  const int day = Field_Number(monthFirst ? fields.middle : fields.first);
  if (year == 0 || Date_Validate(year, month, day) != DateStatus::Ok) return std::nullopt;
  return fmt::format("{:04}{:02}{:02}", year, month, day);
}

// The item repeats the widths of the fields but takes the separator from the regional settings:
// "31-Ene-24", read day first, gives "P(dd/mmm/yy)" where that is '/', with "aa" for "yy" under a
// Spanish locale.
std::string Date_Item(const DateFields& fields, const XlDateReading& reading) {
  const std::string_view day = "dd";
  const std::string month(reading.monthFirst ? fields.first.size() : fields.middle.size(), 'm');
  const std::string year(fields.year.size(), reading.locale.spanish ? 'a' : 'y');
  const auto item = [](std::string_view first, std::string_view second, std::string_view third) {
    return fmt::format("P({1}{0}{2}{0}{3})", Regional_Settings().dateSeparator, first, second,
                       third);
  };
  // A locale that puts the year first overrides the order in which the text was read.
  if (reading.locale.dateOrder == DateOrder::YearMonthDay) return item(year, month, day);
  return reading.monthFirst ? item(month, day, year) : item(day, month, year);
}

}  // namespace

bool XL_Read_Regional_Settings() {
  const std::optional<UserLocale> locale = Read_User_Locale();
  Regional_Settings() = locale.value_or(UserLocale{});
  if (!locale) {
    Log_Error_Value(Localized({"XL: Error al recuperar características regionales para Excel",
                               "XL: Error recovering regional characteristics to Excel",
                               "XL: Erro ao recuperar características regionais para Excel"}),
                    1);
  }
  return locale.has_value();
}

XlLocaleInfo XL_Locale_Info() {
  const UserLocale& locale = Regional_Settings();
  return {locale.dateOrder, Has_Spanish_Year_Letter(locale)};
}

std::string XL_Localize_Format(std::string_view format) {
  return Regional_Format(format, Regional_Settings());
}

bool XL_Is_Number(std::string_view text) {
  text = Skip_Blanks(text);
  if (!text.empty() && Is_Sign_Char(text.front())) text = Skip_Blanks(text.substr(1));
  std::string_view rest = Skip_Grouped_Digits(text);
  if (rest.starts_with('.')) rest = Skip_Chars_In(rest.substr(1), kDigits);
  // Looks only at what the scan has passed over, so that "." or a lone sign is no number.
  const bool hasDigit = std::ranges::any_of(text.substr(0, text.size() - rest.size()), Is_Digit);
  rest = Skip_Blanks(rest);
  return hasDigit && (rest.empty() || rest == "-");
}

// A sign is put in front wherever it stood, and blanks and grouping are dropped: "1'500-" gives
// "-1500", and "-1,234.50" gives "-1234.50" with two decimals.
XlPlainNumber XL_Plain_Number(std::string_view text) {
  XlPlainNumber number;
  const size_t decimalComma = Find_Decimal_Comma(text);
  char sign = '\0';
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (Is_Group_Separator(c)) number.hasGroups = true;
    if (c == '.' || at == decimalComma) {
      number.text += '.';
      number.hasDecimals = true;
    } else if (Is_Digit(c)) {
      number.text += c;
      if (number.hasDecimals) ++number.decimalCount;
    } else if (Is_Sign_Char(c)) {
      sign = c;
    }
  }
  if (sign != '\0') number.text.insert(number.text.begin(), sign);
  return number;
}

std::string XL_Number_Format(std::string& text) {
  XlPlainNumber number = XL_Plain_Number(text);
  text = std::move(number.text);
  std::string item = number.hasGroups ? "P(#,##0" : "P(###0";
  if (number.hasDecimals) item.append(".").append(number.decimalCount, '0');
  return item += ')';
}

bool XL_Is_Date_Shape(std::string_view text) { return Split_Date(text).has_value(); }

std::optional<std::string> XL_Date_Value(std::string& text, const XlDateReading& reading) {
  const auto fields = Split_Date(text);
  const auto date = fields ? XL_Parse_Date(*fields, reading.monthFirst) : std::nullopt;
  const auto serial = date ? Days_Between(*date, kSerialEpoch) : std::nullopt;
  if (!serial) return std::nullopt;
  // The fields are views into text, so the item must be built before text is overwritten. The
  // serial counts days from the epoch: 31/01/2024 becomes 45322.
  std::string item = Date_Item(*fields, reading);
  text = std::to_string(*serial);
  return item;
}

}  // namespace kiv
