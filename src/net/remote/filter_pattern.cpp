#include "net/remote/filter_pattern.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr std::string_view kBitsMark = "@BITS";
constexpr uint32_t kWidestBitGroup = 32;
constexpr size_t kNowhere = std::string_view::npos;

std::optional<uint32_t> Take_Number(std::string_view& text) {
  const size_t start = text.find_first_of("0123456789");
  if (start == kNowhere) return std::nullopt;
  uint32_t number = 0;
  const auto [end, error] = std::from_chars(&text[start], text.data() + text.size(), number);
  text.remove_prefix(end - text.data());
  return error == std::errc{} ? std::optional(number) : std::nullopt;
}

bool Has_Bits(std::string_view field, std::string_view numbers) {
  const auto width = Take_Number(numbers);
  const auto index = Take_Number(numbers);
  const auto wanted = Take_Number(numbers);
  if (!width || !index || !wanted || *width > kWidestBitGroup) return false;
  const uint64_t firstBit = uint64_t{*width} * *index;
  if (firstBit + *width > field.size() * 8) return false;

  uint64_t bits = 0;
  field.copy(reinterpret_cast<char*>(&bits), sizeof bits, firstBit / 8);
  return (bits >> firstBit % 8 & ((uint64_t{1} << *width) - 1)) == *wanted;
}

// One element of a pattern that stands for one character.
struct Step {
  int order;
  size_t length;  // in the pattern
};

Step Compare_Character(char character, std::string_view pattern, bool maySetFollow) {
  if (pattern.front() == '*') return {0, 1};
  if (pattern.front() == '[' && maySetFollow) {
    const size_t close = pattern.find(']');
    const std::string_view set = pattern.substr(1, close - 1);
    const bool negated = set.starts_with('^');
    const bool listed = set.find(character, negated ? 1 : 0) != kNowhere;
    return {listed != negated ? 0 : 1, close + 1};
  }
  return {static_cast<uint8_t>(character) - static_cast<uint8_t>(pattern.front()), 1};
}

}  // namespace

// Only the latest '%' is ever tried again: whatever an earlier one could take, it can take too.
int Pattern_Compare(std::string_view field, std::string_view pattern) {
  struct Place {
    size_t text = 0;
    size_t pattern = 0;
  };
  const std::string_view text = Until_Nul(field);
  const size_t lastClose = pattern.rfind(']');
  Place at;
  std::optional<Place> afterRun;

  for (;;) {
    const std::string_view rest = pattern.substr(at.pattern);
    if (rest.starts_with(kBitsMark)) return Has_Bits(field, rest.substr(kBitsMark.size())) ? 0 : 1;
    if (rest.starts_with('%')) {
      ++at.pattern;
      afterRun = at;
      continue;
    }
    if (at.text == text.size()) return rest.empty() ? 0 : -1;

    const bool maySetFollow = lastClose != kNowhere && lastClose > at.pattern;
    const Step step =
        rest.empty() ? Step{1, 0} : Compare_Character(text[at.text], rest, maySetFollow);
    if (step.order == 0) {
      at = {at.text + 1, at.pattern + step.length};
    } else if (afterRun) {
      ++afterRun->text;
      at = *afterRun;
    } else {
      return step.order;
    }
  }
}

}  // namespace kiv
