/*
 * Judges from the text alone whether an entry is a number or an acceptable formula, and works out
 * two kinds of call in advance. Constant_Result has Three_Numbers read the arguments, which
 * Date_Serial or Day_Fraction turns into days or a part of a day. No state is kept; text that does
 * not fit yields an empty optional or false.
 */
#include "xlauto/workbook/cell_typing.h"

#include <array>
#include <charconv>
#include <chrono>
#include <tuple>

#include "qz/base/text.h"

namespace kiv::xlauto {
namespace {

namespace chrono = std::chrono;

bool Is_In(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// The arguments of a call such as "=NAME(1,2,3)".
std::optional<std::array<int, 3>> Three_Numbers(std::string_view formula, std::string_view start) {
  if (!formula.starts_with(start)) return std::nullopt;
  formula.remove_prefix(start.size());
  std::array<int, 3> numbers{};
  for (int& number : numbers) {
    const auto [end, error] = std::from_chars(formula.begin(), formula.end(), number);
    formula = {end, formula.end()};
    const char follower = &number == &numbers.back() ? ')' : ',';
    if (error != std::errc{} || number < 0 || !formula.starts_with(follower)) return std::nullopt;
    formula.remove_prefix(1);
  }
  // Anything after the ')' disqualifies the call, so "=DATE(2024,01,31)+1" is left alone.
  return formula.empty() ? std::optional(numbers) : std::nullopt;
}

std::optional<double> Date_Serial(int year, int month, int day) {
  using namespace std::chrono_literals;
  // Spreadsheets disagree about the days before March 1900.
  if (year <= 1900 || year > 9999 || month > 12 || day > 31) return std::nullopt;
  const chrono::year_month_day date = chrono::year(year) / month / day;
  if (!date.ok()) return std::nullopt;
  // 31 January 2024 gives 45322.
  return (chrono::sys_days(date) - chrono::sys_days(1899y / 12 / 30)).count();
}

double Day_Fraction(int hours, int minutes, int seconds) {
  const auto time = chrono::hours(hours) + chrono::minutes(minutes) + chrono::seconds(seconds);
  // Whole days are dropped: 09:30:00 gives 34200 / 86400, about 0.396, and 25 hours count as 1.
  return chrono::duration<double>(time % chrono::days(1)) / chrono::days(1);
}

}  // namespace

std::optional<double> Entered_Number(std::string_view text) {
  text = Trim(text);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  // from_chars would itself take another '-' or "inf", so the first character is tested here.
  if (text.empty() || !(Is_Digit(text.front()) || text.front() == '.')) return std::nullopt;
  double number = 0;
  const auto [end, error] =
      std::from_chars(text.begin(), text.end(), number, std::chars_format::fixed);
  // The fixed format stops at an exponent, so "1e5" is not a number.
  if (error != std::errc{} || end != text.end()) return std::nullopt;
  return negative ? -number : number;
}

bool Is_Well_Formed_Formula(std::string_view text) {
  if (!text.starts_with('=') && !text.starts_with('+')) return false;
  const std::string_view body = Trim(text.substr(1));
  // A sign may open the body but not close it: "=-A1" passes, "=A1-" does not.
  if (body.empty() || Is_In("=<>*/^&,", body.front()) || Is_In("=<>*/^&,+-", body.back())) {
    return false;
  }
  int parentheses = 0;
  bool inArray = false;
  char quote = '\0';
  for (const char c : body) {
    if (quote != '\0') {
      if (c == quote) quote = '\0';
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    if (c == '{' || c == '}') inArray = c == '{';
    if (c == '(') ++parentheses;
    // Refusing at once below zero catches ")(", whose count would end at 0. In braces ';'
    // separates rows, as in {1,2;3,4}.
    if ((c == ')' && --parentheses < 0) || (c == ';' && !inArray)) return false;
  }
  return quote == '\0' && parentheses == 0 && !inArray;
}

std::optional<double> Constant_Result(std::string_view formula) {
  if (const auto date = Three_Numbers(formula, "=DATE(")) return std::apply(Date_Serial, *date);
  if (const auto time = Three_Numbers(formula, "=TIME(")) return std::apply(Day_Fraction, *time);
  return std::nullopt;
}

}  // namespace kiv::xlauto
