#include "qz/base/text_compare.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr std::array<std::uint8_t, 256> kCollationWeights = [] {
  constexpr std::string_view kOrderFromZero =
      ":;<=>?@[\\]^_`{|}~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::array<std::uint8_t, 256> weights{};
  std::iota(weights.begin(), weights.end(), 0);
  std::uint8_t weight = '0';
  for (const char c : kOrderFromZero) weights[c] = weights[To_Lower_Ascii(c)] = weight++;
  return weights;
}();

char Character_At(std::string_view text, std::size_t index) {
  return index < text.size() ? text[index] : '\0';
}

int Compare_Weights(std::string_view a, std::string_view b, int (*weight)(char)) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const int difference = weight(Character_At(a, i)) - weight(Character_At(b, i));
    if (difference != 0) return difference;
  }
  return 0;
}

int Caseless_Weight(char c) { return static_cast<unsigned char>(To_Upper_Ascii(c)); }

int Signed_Front(std::string_view text) { return static_cast<signed char>(Character_At(text, 0)); }

std::uint16_t Take_Number(std::string_view& text) {
  std::uint16_t value = 0;
  for (; !text.empty() && Is_Digit(text.front()); text.remove_prefix(1)) {
    value = static_cast<std::uint16_t>(value * 10 + (text.front() - '0'));
  }
  return value;
}

// Consumes both texts until they differ or one runs out.
int First_Natural_Difference(std::string_view& a, std::string_view& b) {
  int difference = 0;
  while (difference == 0 && !a.empty() && !b.empty()) {
    if (Is_Digit(a.front()) && Is_Digit(b.front())) {
      difference = static_cast<std::int16_t>(Take_Number(a) - Take_Number(b));
    } else {
      difference = Signed_Front(a) - Signed_Front(b);
      a.remove_prefix(1);
      b.remove_prefix(1);
    }
  }
  return difference;
}

}  // namespace

int Compare_No_Case(std::string_view a, std::string_view b) {
  return Compare_Weights(a, b, Caseless_Weight);
}

bool Equal_No_Case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && Compare_No_Case(a, b) == 0;
}

bool Starts_With_No_Case(std::string_view text, std::string_view prefix) {
  return Equal_No_Case(text.substr(0, prefix.size()), prefix);
}

bool Ends_With_No_Case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         Equal_No_Case(text.substr(text.size() - suffix.size()), suffix);
}

int Collation_Weight(char c) { return kCollationWeights[static_cast<unsigned char>(c)]; }

int Compare_Collated(std::string_view a, std::string_view b) {
  return Compare_Collated_N(Until_Nul(a), Until_Nul(b));
}

int Compare_Collated_N(std::string_view a, std::string_view b) {
  return Compare_Weights(a, b, Collation_Weight);
}

int Compare_Natural(std::string_view a, std::string_view b) {
  a = Until_Nul(a);
  b = Until_Nul(b);
  if (const int difference = First_Natural_Difference(a, b)) return difference;
  return Signed_Front(a) - Signed_Front(b);
}

int Compare_Natural_N(std::string_view a, std::string_view b) {
  if (const int difference = First_Natural_Difference(a, b)) return difference;
  if (!a.empty()) return 1;
  return b.empty() ? 0 : -1;
}

std::size_t Find_Text(std::string_view text, std::string_view pattern) {
  return pattern.empty() ? std::string_view::npos : text.find(pattern);
}

std::optional<std::size_t> Match_Prefix(std::string_view text, std::string_view other) {
  if (!text.starts_with(other) && !other.starts_with(text)) return std::nullopt;
  return std::min(text.size(), other.size());
}

int Char_Before_Text(std::string_view text, std::string_view pattern) {
  const std::size_t first = Find_Text(text, pattern);
  if (first == std::string_view::npos) return 0;
  const std::size_t after = first + pattern.size();
  if (Character_At(text, after) != pattern.front() &&
      text.find(pattern, after + 1) != std::string_view::npos) {
    return -1;
  }
  return first == 0 ? 0 : static_cast<unsigned char>(text[first - 1]);
}

}  // namespace kiv
