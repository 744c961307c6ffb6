// The descriptor of a value: a field, a variable or a literal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "qz/values/value_type.h"

namespace kiv {

// ItemDesc::typeFlags: the high byte of the stored type word, in place.
inline constexpr std::uint16_t kTypeCodeMask = 0x007F;
inline constexpr std::uint16_t kTypeSignPosition = 0x0100;  // One character is kept for a sign.
inline constexpr std::uint16_t kTypeImpliedPoint = 0x0400;  // Stored without its decimal point.
inline constexpr std::uint16_t kTypeDimensioned = 0x0800;
inline constexpr std::uint16_t kTypeAcceptsNegative = 0x1F00;  // Any one of these bits will do.

// ItemDesc::displayFlags.
inline constexpr std::uint16_t kDisplayBlankWhenZero = 0x0001;
inline constexpr std::uint16_t kDisplayZeroPlaceholder = 0x0002;  // An empty number shows "0".
inline constexpr std::uint16_t kDisplayLeft = 0x0008;
inline constexpr std::uint16_t kDisplayRight = 0x0010;
inline constexpr std::uint16_t kDisplayCentred = 0x0020;
inline constexpr std::uint16_t kDisplayKeepBlanks = 0x0040;
inline constexpr std::uint16_t kDisplayOwnPicture = 0x0400;
inline constexpr std::uint16_t kDisplayBinaryText = 0x0800;  // Stored and compared byte for byte.
inline constexpr std::uint16_t kDisplayOemText = 0x4000;

inline constexpr int kMaxDimensions = 3;

// Cheap to copy. It owns nothing: `name` and `picture` point into whatever declared the item.
struct ItemDesc {
  ValueType type = ValueType::None;
  std::uint8_t digits = 0;    // Integer digits of a numeric text.
  std::uint8_t decimals = 0;  // Its decimals.
  std::uint16_t typeFlags = 0;
  std::uint16_t displayFlags = 0;
  std::uint16_t id = 0;      // Names the item in messages between programs.
  std::uint32_t offset = 0;  // In the record buffer or variable area.
  std::uint32_t length = 0;  // Of one element.
  std::array<std::int16_t, kMaxDimensions> lowerBounds{};
  std::array<std::int16_t, kMaxDimensions> upperBounds{};  // A 0 ends the list.
  std::string_view name{};
  std::string_view picture{};  // Counts with kDisplayOwnPicture.

  constexpr std::uint16_t TypeWord() const {
    return static_cast<std::uint16_t>(typeFlags | static_cast<std::uint16_t>(type));
  }
  constexpr void SetTypeWord(std::uint16_t word) {
    type = static_cast<ValueType>(word & kTypeCodeMask);
    typeFlags = static_cast<std::uint16_t>(word & ~kTypeCodeMask);
  }

  constexpr bool HasSignPosition() const { return (typeFlags & kTypeSignPosition) != 0; }
  constexpr bool HasImpliedPoint() const { return (typeFlags & kTypeImpliedPoint) != 0; }
  constexpr bool IsArray() const { return (typeFlags & kTypeDimensioned) != 0; }
  constexpr bool AcceptsNegative() const { return (typeFlags & kTypeAcceptsNegative) != 0; }
  constexpr bool HasDisplayFlag(std::uint16_t flag) const { return (displayFlags & flag) != 0; }

  constexpr int DimensionCount() const {
    int count = 0;
    while (count < kMaxDimensions && upperBounds[count] != 0) ++count;
    return count;
  }

  // The characters that the value takes on a form or in a report.
  int DisplayWidth() const;
};

// A descriptor for a type known to be valid. A length of 0 takes the type's size.
constexpr ItemDesc Make_Item_Desc(ValueType type, std::uint32_t length = 0) {
  return {.type = type, .length = length != 0 ? length : Type_Size(type)};
}

// A numeric text with room for its digits, its point and, if asked, its sign.
constexpr ItemDesc Make_Decimal_Desc(int digits, int decimals, bool signPosition = true) {
  const int length = digits + (decimals > 0 ? decimals + 1 : 0) + (signPosition ? 1 : 0);
  return {.type = ValueType::NumericText,
          .digits = static_cast<std::uint8_t>(digits),
          .decimals = static_cast<std::uint8_t>(decimals),
          .typeFlags = signPosition ? kTypeSignPosition : std::uint16_t{0},
          .length = static_cast<std::uint32_t>(length)};
}

// Make_Item_Desc for a code from outside: false, and `item` untouched, when it names no type.
// `typeFlags` are the kType bits above.
[[nodiscard]] bool Init_Item_Desc(ItemDesc& item, ValueType type, std::uint32_t length = 0,
                                  std::uint16_t typeFlags = 0);

// 1 for an item without dimensions.
std::uint16_t Item_Element_Count(const ItemDesc& item);

// The bytes of all the elements; one less than the maximum value length when they exceed it.
std::uint32_t Item_Storage_Length(const ItemDesc& item);

// The same for an item marked as an array, and the element length for any other.
std::uint32_t Item_Storage_Length_If_Array(const ItemDesc& item);

// The offset of the first of a view's fields with exactly this name.
std::optional<std::uint32_t> Field_Offset_By_Name(std::span<const ItemDesc> fields,
                                                  std::string_view name);

}  // namespace kiv
