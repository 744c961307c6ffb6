// Number and date texts as a spreadsheet wants them: a plain value, and a format item to show it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/user_locale.h"

namespace kiv {

// --- The user's conventions, as of the start of the latest export

// False, and logged, when they cannot be read; the invariant ones then apply.
bool XL_Read_Regional_Settings();

struct XlLocaleInfo {
  DateOrder dateOrder = DateOrder::MonthDayYear;
  bool spanish = false;  // years are written with 'a'
};
XlLocaleInfo XL_Locale_Info();

// The text of a P item with the user's separators and year letter.
std::string XL_Localize_Format(std::string_view format);

// --- Numbers

// Digits with an optional sign, grouping and decimals: " -1,234.50", "12,5", "1'500-".
bool XL_Is_Number(std::string_view text);

struct XlPlainNumber {
  std::string text;  // sign, digits and '.'
  bool hasDecimals = false;
  bool hasGroups = false;
  int decimalCount = 0;
};
// Without a '.', a last ',' that is not followed by three digits is the decimal comma.
XlPlainNumber XL_Plain_Number(std::string_view text);

// Makes the text a plain number, and answers its item: "P(#,##0.00)".
std::string XL_Number_Format(std::string& text);

// --- Dates

struct XlDateReading {
  bool monthFirst = false;
  XlLocaleInfo locale;
};

// "31/01/2024", "31-Ene-24" and the like, whether or not that day exists.
bool XL_Is_Date_Shape(std::string_view text);

// Makes a date text its day serial, and answers its item. Any other text stays as it is.
std::optional<std::string> XL_Date_Value(std::string& text, const XlDateReading& reading);

}  // namespace kiv
