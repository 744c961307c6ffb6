#include "qz/values/record_text.h"

#include <algorithm>
#include <climits>

#include "qz/values/fitting.h"
#include "qz/values/text_scan.h"

namespace kiv {
namespace {

std::span<const ItemDesc> Packed_Fields(const PackedLayout& layout) {
  const std::size_t skipped = std::max<std::size_t>(layout.firstPackedField, 1) - 1;
  return layout.fields.subspan(std::min(skipped, layout.fields.size()));
}

std::string_view Slice(std::string_view bytes, std::size_t offset, std::size_t length) {
  return bytes.substr(std::min(offset, bytes.size()), length);
}

std::span<char> Slice(std::span<char> bytes, std::size_t offset, std::size_t length) {
  bytes = bytes.subspan(std::min(offset, bytes.size()));
  return bytes.first(std::min(length, bytes.size()));
}

}  // namespace

std::string Pack_Record_Text(std::string_view record, const PackedLayout& layout) {
  if (Packed_Fields(layout).empty()) return std::string(record);
  std::string packed(record.substr(0, layout.headerLength));
  for (const ItemDesc& field : Packed_Fields(layout)) {
    const std::string_view value = Slice(record, field.offset, Item_Storage_Length(field));
    packed += Has_Numeric_Class(field.type) ? value : Until_Nul(value);
    packed += layout.separator;
  }
  return packed;
}

RuntimeError Unpack_Record_Text(std::span<char> record, std::string_view packed,
                                const PackedLayout& layout) {
  if (Packed_Fields(layout).empty()) {
    Copy_Fitted(record, packed);
    return RuntimeError::None;
  }
  Copy_Fitted(Slice(record, 0, layout.headerLength), packed);
  packed.remove_prefix(std::min(layout.headerLength, packed.size()));

  for (const ItemDesc& field : Packed_Fields(layout)) {
    const std::size_t length = Item_Storage_Length(field);
    // A binary number may hold the separator's byte, so numbers go by their length.
    const std::size_t end = Has_Numeric_Class(field.type)
                                ? length
                                : packed.substr(0, length + 2).find(layout.separator);
    if (end >= packed.size()) return RuntimeError::PackedSeparatorMissing;
    if (end > length) return RuntimeError::PackedFieldTooLong;
    Copy_Fitted(Slice(record, field.offset, length), packed.substr(0, end));
    packed.remove_prefix(end + 1);
  }
  return RuntimeError::None;
}

void Copy_Record_Data(std::span<char> out, std::size_t outHeaderLength, std::string_view record,
                      std::size_t headerLength) {
  Copy_Fitted(Slice(out, outHeaderLength, out.size()), Slice(record, headerLength, record.size()));
}

bool Bytes_To_Bit_Text(std::string& out, std::string_view bytes) {
  out.clear();
  for (const char byte : bytes) {
    for (int bit = 0; bit < CHAR_BIT; ++bit) out += ((byte >> bit) & 1) != 0 ? '1' : '0';
  }
  return scan::Holds_Only(out, "0");
}

}  // namespace kiv
