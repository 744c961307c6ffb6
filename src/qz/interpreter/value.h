// Values as operands give and take them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/base/runtime_error.h"
#include "qz/values/item_desc.h"

namespace kiv {

// What an operand names. As the mode of a store: Item converts, Record copies a record's data
// behind the destination's header, and Array copies bytes as they are.
enum class OperandKind : uint8_t { Item = 1, Record = 2, Array = 4 };

// What an operand may be besides a single item. The bits combine.
enum class Allow : uint8_t {
  ItemsOnly = 0,
  Literals = 1,
  Records = 2,
  Arrays = 4,
  LiteralsAndArrays = 5,
  Anything = 7,
};

constexpr Allow operator|(Allow a, Allow b) {
  return static_cast<Allow>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool Allows(Allow allowed, Allow wanted) { return (allowed | wanted) == allowed; }

// Bytes that belong to someone else, with their description.
struct ValueView {
  std::string_view bytes;  // all the elements of an array, whose `desc.length` is that of one
  ItemDesc desc;
  OperandKind kind = OperandKind::Item;
  uint16_t headerLength = 0;  // a record's hidden bytes

  std::string_view Text() const { return bytes.substr(0, bytes.find('\0')); }
};

// A copy of an operand's value.
struct Value {
  std::string bytes;
  ItemDesc desc;
  OperandKind kind = OperandKind::Item;
  uint16_t headerLength = 0;

  std::string_view Text() const { return View().Text(); }
  ValueView View() const { return {bytes, desc, kind, headerLength}; }
};

// A text as a value of the type: Text, Alphabetic, Date or Time.
inline ValueView Text_Value(std::string_view text, ValueType type = ValueType::Text) {
  return {text, {.type = type, .length = static_cast<uint32_t>(text.size())}};
}

// The outcome of an evaluation. After a failure, which has not been raised, the value is empty or
// zero, so a caller that can do without it just takes `.value`.
template <typename T>
struct Evaluated {
  T value{};
  RuntimeError error = RuntimeError::None;

  explicit operator bool() const { return !Failed(error); }
};

}  // namespace kiv
