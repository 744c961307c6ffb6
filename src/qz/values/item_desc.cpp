/*
 * Works out how wide an item is shown, how many elements it has and how many bytes they take, and
 * builds a descriptor from a type code that may be invalid. The storage length is the element
 * length times the count that the dimension bounds give, held down to the configured maximum.
 */
#include "qz/values/item_desc.h"

#include <algorithm>

#include "qz/base/start_configuration.h"

namespace kiv {
namespace {

constexpr int kShortIntegerWidth = 6;
constexpr int kLongIntegerWidth = 10;
constexpr int kFloatingWidth = 12;
constexpr std::uint16_t kInitialTypeFlags = 0x1F00;

}  // namespace

int ItemDesc::DisplayWidth() const {
  if (type == ValueType::UInt16 || type == ValueType::Int16) return kShortIntegerWidth;
  if (type == ValueType::UInt32 || type == ValueType::Int32) return kLongIntegerWidth;
  if (Is_Floating_Type(type)) return kFloatingWidth;
  // An implied point takes no byte in store but one character when shown: length 7 shows as 8.
  return static_cast<int>(length + (HasImpliedPoint() ? 1 : 0));
}

bool Init_Item_Desc(ItemDesc& item, ValueType type, std::uint32_t length, std::uint16_t typeFlags) {
  if (!Is_Valid_Type(type)) return false;
  item = Make_Item_Desc(type, length);
  item.typeFlags = typeFlags & kInitialTypeFlags;
  return true;
}

std::uint16_t Item_Element_Count(const ItemDesc& item) {
  std::uint32_t count = 1;
  for (int i = 0; i < item.DimensionCount(); ++i) {
    // Both bounds are inclusive: 1 to 3 and 0 to 4 give 3 * 5 = 15 elements.
    count *= static_cast<std::uint32_t>(item.upperBounds[i] - item.lowerBounds[i] + 1);
  }
  return static_cast<std::uint16_t>(count);
}

std::uint32_t Item_Storage_Length(const ItemDesc& item) {
  // Multiplied in 64 bits, since a 32-bit product could wrap and pass for a short length.
  const std::uint64_t length = std::uint64_t{item.length} * Item_Element_Count(item);
  const std::uint64_t maximum = Start_Configuration().maximumItemLength;
  return static_cast<std::uint32_t>(length > maximum ? maximum - 1 : length);
}

std::uint32_t Item_Storage_Length_If_Array(const ItemDesc& item) {
  return item.IsArray() ? Item_Storage_Length(item) : item.length;
}

std::optional<std::uint32_t> Field_Offset_By_Name(std::span<const ItemDesc> fields,
                                                  std::string_view name) {
  const auto field = std::ranges::find(fields, name, &ItemDesc::name);
  if (field == fields.end()) return std::nullopt;
  return field->offset;
}

}  // namespace kiv
