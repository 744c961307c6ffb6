/*
 * Looks up messages in the program's table and gives their data area and items. The searches share
 * one backward scan and differ in the condition they pass. Items come out as copies whose offsets
 * fit the span that Message_Area returns.
 */
#include "qz/interpreter/message_fields/message_table.h"

#include <algorithm>

#include "qz/program/bytecode.h"
#include "qz/program/program.h"

namespace kiv {
namespace {

template <typename Condition>
std::optional<size_t> Last_Index(Condition matches) {
  // The test lowers the index before the body runs, so with 3 messages it takes 2, 1 and 0, and
  // with none it takes nothing.
  for (size_t index = Program_Header().messageCount; index-- > 0;) {
    const MessageDef* message = Get_Message_Def(index);
    if (message != nullptr && matches(*message)) return index;
  }
  return std::nullopt;
}

MessageDef* At(std::optional<size_t> index) { return index ? Get_Message_Def(*index) : nullptr; }

}  // namespace

MessageDef* Find_Message(int number) {
  return At(Last_Index([&](const MessageDef& message) { return message.number == number; }));
}

MessageDef* Find_Fix_Message(std::string_view fixType) {
  // An empty type would match the messages that have none.
  if (fixType.empty()) return nullptr;
  return At(Last_Index([&](const MessageDef& message) { return message.fixType == fixType; }));
}

std::optional<size_t> Find_Receiving_Message(int number) {
  return Last_Index([&](const MessageDef& message) {
    return message.number == number && (message.flags & MessageDef::kNotIndexed) == 0;
  });
}

std::span<char> Message_Area(const MessageDef& message) {
  const std::span<char> area = Global_Area(kMessageSpace);
  if (size_t{message.areaOffset} + message.dataLength > area.size()) return {};
  return area.subspan(message.areaOffset, message.dataLength);
}

std::vector<ItemDesc> Message_Items(const MessageDef& message, size_t firstIndex) {
  std::vector<ItemDesc> items;
  const size_t end = size_t{message.firstItem} + message.itemCount;
  for (size_t index = std::max<size_t>(firstIndex, message.firstItem); index < end; ++index) {
    const ItemDesc* declared = Get_Var_Desc(index, NumberKind::MessageVariable);
    // An offset before the area would wrap in the subtraction below.
    if (declared == nullptr || declared->offset < message.areaOffset) break;
    ItemDesc item = *declared;
    item.offset -= message.areaOffset;
    // With 100 bytes of data, 3 elements of 4 bytes at offset 90 end at 102, so the list stops
    // before this item.
    if (item.offset + size_t{item.length} * Item_Element_Count(item) > message.dataLength) break;
    items.push_back(item);
  }
  return items;
}

}  // namespace kiv
