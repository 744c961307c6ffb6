// Inline scanning steps that the value layer's hot paths share.
#pragma once

#include <cstddef>
#include <string_view>

#include "qz/base/text.h"

namespace kiv::scan {

constexpr std::string_view Without_Leading(std::string_view text, char unwanted) {
  std::size_t count = 0;
  while (count < text.size() && text[count] == unwanted) ++count;
  text.remove_prefix(count);
  return text;
}

constexpr std::string_view Without_Trailing(std::string_view text, char unwanted) {
  while (!text.empty() && text.back() == unwanted) text.remove_suffix(1);
  return text;
}

constexpr std::string_view Without_Outer_Blanks(std::string_view text) {
  return Without_Trailing(Without_Leading(text, ' '), ' ');
}

constexpr bool Holds_Only(std::string_view text, std::string_view characters) {
  return text.find_first_not_of(characters) == std::string_view::npos;
}

// Removes blanks, a sign and more blanks from the front, and returns the sign or 0.
constexpr char Take_Sign(std::string_view& text) {
  text = Without_Leading(text, ' ');
  if (text.empty() || !Is_Sign_Char(text.front())) return 0;
  const char sign = text.front();
  text = Without_Leading(text.substr(1), ' ');
  return sign;
}

// Removes the leading digits and returns them.
constexpr std::string_view Take_Digits(std::string_view& text) {
  std::size_t count = 0;
  while (count < text.size() && Is_Digit(text[count])) ++count;
  const std::string_view digits = text.substr(0, count);
  text.remove_prefix(count);
  return digits;
}

// Of the leading zeros, only one that stands before the point stays.
constexpr std::string_view Without_Leading_Zeros(std::string_view number) {
  std::size_t zeros = number.size() - Without_Leading(number, '0').size();
  if (zeros > 0 && zeros < number.size() && number[zeros] == '.') --zeros;
  return number.substr(zeros);
}

// An unsigned number without the zeros, blanks and point that add nothing to it.
constexpr std::string_view Significant_Part(std::string_view number, char point) {
  number = Without_Trailing(Without_Leading_Zeros(number), ' ');
  if (point == 0 || number.find(point) == std::string_view::npos) return number;
  number = Without_Trailing(number, '0');
  if (number.back() == point) number.remove_suffix(1);
  return number;
}

}  // namespace kiv::scan
