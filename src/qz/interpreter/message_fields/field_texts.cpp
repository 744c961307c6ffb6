/*
 * Packs a message area into a short text and unpacks it again. Both directions take element places
 * from the same list, so they agree on the order and on which elements are raw bytes. The fixed
 * part goes first and has no separator after it; the variable elements follow.
 */
#include "qz/interpreter/message_fields/field_texts.h"

#include <algorithm>

#include "qz/base/text.h"
#include "qz/base/text_fields.h"
#include "qz/interpreter/message_fields/message_table.h"

namespace kiv {
namespace {

constexpr char kEndOfItem = '`';

struct Element {
  size_t offset;
  size_t length;
  // A numeric element may hold zero bytes or a backquote as data, so it goes at its full length
  // and is read back by length, not by searching.
  bool travelsWhole;
};

// Those that lie inside an area of that size.
std::vector<Element> Variable_Elements(const MessageDef& message, size_t areaSize) {
  std::vector<Element> elements;
  for (const ItemDesc& item : Message_Items(message, message.firstVariableItem)) {
    for (size_t i = 0; i < Item_Element_Count(item); ++i) {
      const size_t offset = item.offset + i * item.length;
      if (offset + item.length > areaSize) return elements;
      elements.push_back({offset, item.length, Has_Numeric_Class(item.type)});
    }
  }
  return elements;
}

}  // namespace

void Mens_Area_To_Texts(std::string& out, std::string_view area, const MessageDef& message) {
  out += area.substr(0, message.fixedLength);
  for (const Element& element : Variable_Elements(message, area.size())) {
    const std::string_view bytes = area.substr(element.offset, element.length);
    out += element.travelsWhole ? bytes : Until_Nul(bytes);
    out += kEndOfItem;
  }
}

RuntimeError Mens_Texts_To_Area(std::span<char> area, std::string_view texts,
                                const MessageDef& message) {
  const std::string_view fixedPart = texts.substr(0, message.fixedLength);
  Copy_Fixed(area, {});
  fixedPart.copy(area.data(), area.size());
  texts.remove_prefix(fixedPart.size());

  for (const Element& element : Variable_Elements(message, area.size())) {
    if (texts.empty()) break;
    // A text element of 5 bytes that came as AB and a backquote gives length 2 and uses up 3
    // bytes. Without a backquote, find gives npos, which the next test refuses.
    const size_t length = element.travelsWhole ? element.length : texts.find(kEndOfItem);
    if (length >= texts.size()) return RuntimeError::MessageItemUnterminated;
    if (length > element.length) return RuntimeError::ItemTooLong;
    texts.copy(area.data() + element.offset, length);
    texts.remove_prefix(length + 1);
  }
  return RuntimeError::None;
}

}  // namespace kiv
