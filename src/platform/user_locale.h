// The user's regional conventions, read without changing the process's locale.
#pragma once

#include <optional>
#include <string>

namespace kiv {

enum class DateOrder { MonthDayYear = 0, DayMonthYear = 1, YearMonthDay = 2 };

// The defaults are those of a user who has chosen nothing. Characters are Windows-1252.
struct UserLocale {
  std::string name = "C";  // language and territory alone: "es_CL"
  char decimalSeparator = '.';
  char thousandsSeparator = ',';
  char dateSeparator = '/';
  DateOrder dateOrder = DateOrder::MonthDayYear;
};

// By LC_ALL, LC_NUMERIC, LC_TIME and LANG. Nothing when the chosen locale is not installed.
std::optional<UserLocale> Read_User_Locale();

}  // namespace kiv
