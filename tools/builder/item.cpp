#include "builder/item.h"

namespace kiv::builder {
namespace {

constexpr uint32_t kPositionLength = 8;

Item Typed(std::string name, ValueType type, uint32_t length = 0) {
  return {std::move(name), Make_Item_Desc(type, length)};
}

}  // namespace

Item Item::Array(int count) const { return Array({Bounds{1, static_cast<int16_t>(count)}}); }

Item Item::Array(const std::vector<Bounds>& dimensions) const {
  Item item = TypeFlags(kTypeDimensioned);
  for (size_t i = 0; i < dimensions.size(); ++i) {
    item.desc.lowerBounds.at(i) = dimensions[i].lower;
    item.desc.upperBounds.at(i) = dimensions[i].upper;
  }
  return item;
}

Item Item::Picture(std::string text) const {
  Item item = DisplayFlags(kDisplayOwnPicture);
  item.picture = std::move(text);
  return item;
}

Item Item::DisplayFlags(uint16_t flags) const {
  Item item = *this;
  item.desc.displayFlags |= flags;
  return item;
}

Item Item::TypeFlags(uint16_t flags) const {
  Item item = *this;
  item.desc.typeFlags |= flags;
  return item;
}

Item Item::Id(uint16_t id) const {
  Item item = *this;
  item.desc.id = id;
  return item;
}

Item Item::Over(std::string earlier, uint32_t offset) const {
  Item item = *this;
  item.over = std::move(earlier);
  item.desc.offset = offset;
  return item;
}

Item Text(std::string name, uint32_t length) {
  return Typed(std::move(name), ValueType::Text, length);
}

Item Alphabetic(std::string name, uint32_t length) {
  return Typed(std::move(name), ValueType::Alphabetic, length);
}

Item Binary(std::string name, uint32_t length) {
  return Text(std::move(name), length).DisplayFlags(kDisplayBinaryText);
}

Item Decimal(std::string name, int digits, int decimals) {
  return {std::move(name), Make_Decimal_Desc(digits, decimals)};
}

Item UnsignedDecimal(std::string name, int digits, int decimals) {
  return {std::move(name), Make_Decimal_Desc(digits, decimals, false)};
}

Item Byte(std::string name) { return Typed(std::move(name), ValueType::Byte); }
Item Int16(std::string name) { return Typed(std::move(name), ValueType::Int16); }
Item UInt16(std::string name) { return Typed(std::move(name), ValueType::UInt16); }
Item Int32(std::string name) { return Typed(std::move(name), ValueType::Int32); }
Item UInt32(std::string name) { return Typed(std::move(name), ValueType::UInt32); }
Item Float(std::string name) { return Typed(std::move(name), ValueType::Float); }
Item Double(std::string name) { return Typed(std::move(name), ValueType::Double); }
Item Date(std::string name) { return Typed(std::move(name), ValueType::Date); }
Item Time(std::string name) { return Typed(std::move(name), ValueType::Time); }

Item Position(std::string name) {
  return Typed(std::move(name), ValueType::DateTimeCode, kPositionLength);
}

}  // namespace kiv::builder
