// Shorthands for the value layer's tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "qz/values/conversion.h"

namespace kiv::test {

// An error number and the bytes or text that came with it.
using Result = std::pair<int, std::string>;

inline int Number_Of(RuntimeError error) { return static_cast<int>(error); }

inline ItemDesc Unsigned_Decimal(int digits, int decimals) {
  return Make_Decimal_Desc(digits, decimals, false);
}

inline ItemDesc Shown(ItemDesc item, std::uint16_t displayFlags) {
  item.displayFlags = displayFlags;
  return item;
}

// The point is not stored, so the item is one byte shorter: three whole digits, two decimals and a
// sign take six bytes instead of seven.
inline ItemDesc With_Implied_Point(ItemDesc item) {
  item.typeFlags |= kTypeImpliedPoint;
  --item.length;
  return item;
}

// The '~' filling makes bytes that the conversion leaves alone visible in the result.
inline Result Stored(std::string_view text, const ItemDesc& item) {
  std::string value(item.length, '~');
  const RuntimeError error = Text_To_Value(value, text, item);
  return {Number_Of(error), value};
}

// Convert_Value takes the target description before the source, the reverse of the order here.
inline Result Converted(std::string_view value, const ItemDesc& from, const ItemDesc& to) {
  std::string out(to.length, '~');
  const RuntimeError error = Convert_Value(out, value, to, from);
  return {Number_Of(error), out};
}

// Copies the number's bytes in the machine's own order, as a binary item holds them.
template <typename Number>
std::string Bytes_Of(Number number) {
  return {reinterpret_cast<const char*>(&number), sizeof number};
}

}  // namespace kiv::test
