#include "db/memory/key_value.h"

#include <algorithm>
#include <span>

namespace kiv {
namespace {

constexpr char kHighestByte = '\xFF';
constexpr char kNegativeRank = 0;
constexpr char kPositiveRank = 1;
constexpr unsigned char kSignBit = 0x80;

void Invert(std::span<char> bytes) {
  for (char& byte : bytes) byte = static_cast<char>(~byte);
}

void Append_Completed(KeyValue& out, const KeySegment& segment, std::string_view given,
                      KeyFill fill) {
  const size_t missing = segment.length - given.size();
  const bool smallest = (fill == KeyFill::Low) != segment.IsDescending();
  out += given;
  if (missing == 0) return;
  if (fill == KeyFill::Zeros) {
    out.append(missing, '\0');
  } else if (given.empty() && segment.Type() == ValueType::NumericText) {
    out += smallest ? '-' : kHighestByte;
    out.append(missing - 1, kHighestByte);
  } else {
    out.append(missing, smallest ? '\0' : kHighestByte);
  }
}

// With the sign bit turned over, a floating number's bytes, most significant first, order as it
// does, and the negative ones backwards. Minus zero stays a value of its own, just below zero.
void Order_Floating(std::span<char> bytes) {
  std::ranges::reverse(bytes);
  if ((static_cast<unsigned char>(bytes.front()) & kSignBit) != 0) {
    Invert(bytes);
  } else {
    bytes.front() = static_cast<char>(bytes.front() | kSignBit);
  }
}

void Append_Segment(KeyValue& out, const KeySegment& segment, std::string_view given,
                    KeyFill fill) {
  const size_t start = out.size();
  const ValueType type = segment.Type();
  const bool hasSign = type == ValueType::NumericText;
  if (hasSign) out += kPositiveRank;
  Append_Completed(out, segment, given, fill);

  const std::span<char> bytes = std::span(out).last(segment.length);
  // A floating number that a search leaves out is filled with the lowest or highest bytes of the
  // order, which the sign bit would turn around.
  const bool isWhole = given.size() == segment.length || fill == KeyFill::Zeros;
  if (hasSign && !bytes.empty() && bytes.front() == '-') {
    out[start] = kNegativeRank;
    Invert(bytes);
  } else if ((type == ValueType::Float || type == ValueType::Double) && isWhole && !bytes.empty()) {
    Order_Floating(bytes);
  } else if (type <= ValueType::Double) {
    // Signed integers too are ordered as unsigned little-endian ones, as a keyed file does.
    std::ranges::reverse(bytes);
  }
  if (segment.IsDescending()) Invert(std::span(out).subspan(start));
}

}  // namespace

KeyValue Make_Key_Value(const KeyDef& key, std::string_view value, KeyFill fill) {
  KeyValue result;
  for (const KeySegment& segment : key.segments) {
    const std::string_view given = value.substr(0, segment.length);
    value.remove_prefix(given.size());
    Append_Segment(result, segment, given, fill);
  }
  return result;
}

}  // namespace kiv
