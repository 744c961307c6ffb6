// The types of the language's values, their storage sizes and their classes.
#pragma once

#include <cstdint>

namespace kiv {

// The numbers are those of the compiled program. Codes 17 to 21 are valid but have no meaning.
enum class ValueType : std::uint8_t {
  None = 0,
  Byte = 1,
  UInt16 = 2,
  Int16 = 3,
  UInt32 = 4,
  Int32 = 5,
  Float = 6,
  Double = 7,
  UnstoredFloat = 8,
  UnstoredDouble = 9,
  NumericText = 10,  // A decimal number kept as characters.
  Alphabetic = 11,
  Text = 12,
  Date = 13,  // YYYYMMDD
  Time = 14,  // HHMMSS
  SixByteCode = 15,
  DateTimeCode = 16,
  Last = 21,
};

inline constexpr std::uint32_t kDateLength = 8;
inline constexpr std::uint32_t kTimeLength = 6;

// The bits of Field_Type_Class.
inline constexpr std::uint16_t kClassBinary = 0x01;
inline constexpr std::uint16_t kClassCharacters = 0x02;
inline constexpr std::uint16_t kClassNumeric = 0x04;
inline constexpr std::uint16_t kClassDateOrTime = 0x08;
inline constexpr std::uint16_t kClassFloating = 0x10;

constexpr bool Is_Valid_Type(ValueType type) {
  return type != ValueType::None && type <= ValueType::Last;
}

// The bytes that a value of the type takes; 0 when each item gives its own length.
constexpr std::uint32_t Type_Size(ValueType type) {
  switch (type) {
    case ValueType::Byte: return 1;
    case ValueType::UInt16:
    case ValueType::Int16: return 2;
    case ValueType::UInt32:
    case ValueType::Int32:
    case ValueType::Float: return 4;
    case ValueType::Double: return 8;
    case ValueType::Date: return kDateLength;
    case ValueType::Time:
    case ValueType::SixByteCode: return kTimeLength;
    default: return 0;
  }
}

constexpr bool Is_Binary_Integer(ValueType type) {
  return type >= ValueType::Byte && type <= ValueType::Int32;
}

constexpr bool Is_Floating_Type(ValueType type) {
  return type >= ValueType::Float && type <= ValueType::UnstoredDouble;
}

// Binary numbers and numeric texts, but not dates and times.
constexpr bool Is_Numeric_Type(ValueType type) {
  return type >= ValueType::Byte && type <= ValueType::NumericText;
}

constexpr bool Is_Text_Type(ValueType type) {
  return type == ValueType::Alphabetic || type == ValueType::Text;
}

constexpr bool Is_Date_Or_Time(ValueType type) {
  return type == ValueType::Date || type == ValueType::Time;
}

constexpr std::uint16_t Field_Type_Class(ValueType type) {
  constexpr auto kUntypedCode = static_cast<ValueType>(18);
  if (Is_Binary_Integer(type)) return kClassBinary | kClassNumeric;
  if (Is_Floating_Type(type)) return kClassBinary | kClassNumeric | kClassFloating;
  if (type == ValueType::NumericText) return kClassCharacters | kClassNumeric;
  if (Is_Text_Type(type)) return kClassCharacters;
  if (Is_Date_Or_Time(type)) return kClassCharacters | kClassNumeric | kClassDateOrTime;
  if (type == ValueType::None || type == kUntypedCode) {
    return kClassBinary | kClassCharacters | kClassNumeric;
  }
  return 0;
}

// For a whole type word: one that has flags in its high byte keeps them and gets no class.
constexpr std::uint16_t Field_Type_Class(std::uint16_t typeWord) {
  const auto flags = static_cast<std::uint16_t>(typeWord & 0xFF00);
  return flags != 0 ? flags : Field_Type_Class(static_cast<ValueType>(typeWord));
}

// Everything that takes part in numeric checks: numbers, dates and times.
constexpr bool Has_Numeric_Class(ValueType type) {
  return (Field_Type_Class(type) & kClassNumeric) != 0;
}

}  // namespace kiv
