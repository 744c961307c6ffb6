/*
 * Works out the user's number and date conventions from the environment and the C library's locale
 * data. Read_User_Locale picks one locale for numbers and one for dates, asks each for its items,
 * and turns the answers into single characters and a date order. What an answer does not settle
 * keeps the default of UserLocale.
 */
#include "platform/user_locale.h"

#include <langinfo.h>

#include <clocale>

#include "platform/code_page.h"
#include "platform/environment.h"

namespace kiv {
namespace {

constexpr char kNoBreakSpace = '\xA0';

std::string Chosen_Locale(std::string_view category) {
  // The order is the precedence that POSIX gives these variables. An empty one counts as unset.
  for (const std::string_view variable : {std::string_view("LC_ALL"), category, {"LANG"}}) {
    const auto name = environment::Get_Native(variable);
    if (name && !name->empty()) return *name;
  }
  return "C";
}

std::optional<std::string> Ask_Locale(const std::string& name, int categories, nl_item item) {
  const locale_t locale = newlocale(categories, name.c_str(), nullptr);
  if (locale == nullptr) return std::nullopt;
  // Copied before freelocale, since the C library's string may not outlive the locale.
  std::string answer = From_Utf8(nl_langinfo_l(item, locale));
  freelocale(locale);
  return answer;
}

char Thousands_Separator(std::string_view given, char decimalSeparator) {
  // A locale without grouping still gets a separator, and one that differs from the decimal mark:
  // "," beside ".", and "." beside ",".
  if (given.empty()) return decimalSeparator == ',' ? '.' : ',';
  // What Windows-1252 lacks here is a narrow space.
  return given.front() == '?' ? kNoBreakSpace : given.front();
}

// From a strftime pattern such as "%d/%m/%y".
void Read_Date_Pattern(std::string_view pattern, UserLocale& locale) {
  // "%F" is shorthand with none of the letters searched for below, so it is spelled out first.
  if (pattern == "%F") pattern = "%Y-%m-%d";
  const size_t firstField = pattern.find_first_of("demyY");
  // The first field alone decides the order: "%d.%m.%Y" gives DayMonthYear and ".". A pattern that
  // begins with the month keeps the default order.
  if (firstField == std::string_view::npos) return;
  const char field = Ansi_Lower(pattern[firstField]);
  if (field == 'y') locale.dateOrder = DateOrder::YearMonthDay;
  if (field == 'd' || field == 'e') locale.dateOrder = DateOrder::DayMonthYear;
  const size_t separator = pattern.find_first_of("/-.", firstField);
  if (separator != std::string_view::npos) locale.dateSeparator = pattern[separator];
}

}  // namespace

std::optional<UserLocale> Read_User_Locale() {
  const std::string forNumbers = Chosen_Locale("LC_NUMERIC");
  const std::string forDates = Chosen_Locale("LC_TIME");
  const auto decimal = Ask_Locale(forNumbers, LC_NUMERIC_MASK, RADIXCHAR);
  const auto thousands = Ask_Locale(forNumbers, LC_NUMERIC_MASK, THOUSEP);
  const auto datePattern = Ask_Locale(forDates, LC_TIME_MASK, D_FMT);
  if (!decimal || !thousands || !datePattern) return std::nullopt;

  // The name follows the date locale, even if numbers use another: "es_CL.UTF-8" gives "es_CL".
  UserLocale locale{.name = forDates.substr(0, forDates.find_first_of(".@"))};
  if (*decimal == ",") locale.decimalSeparator = ',';
  locale.thousandsSeparator = Thousands_Separator(*thousands, locale.decimalSeparator);
  Read_Date_Pattern(*datePattern, locale);
  return locale;
}

}  // namespace kiv
