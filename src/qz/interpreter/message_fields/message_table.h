// Finding the program's messages, their items and their data. Interpreter thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qz/program/message_def.h"
#include "qz/values/item_desc.h"

namespace kiv {

// Null when there is none. Of several that match, the last one counts.
MessageDef* Find_Message(int number);
MessageDef* Find_Fix_Message(std::string_view fixType);
inline bool Fix_Type_Known(std::string_view fixType) {
  return Find_Fix_Message(fixType) != nullptr;
}

// The index of the definition that takes received messages of this number.
std::optional<size_t> Find_Receiving_Message(int number);

// Empty when it does not lie inside the global area.
std::span<char> Message_Area(const MessageDef& message);

// The items from the one with that index on. Their offsets count from the start of the message's
// area, and all of their elements lie inside it.
std::vector<ItemDesc> Message_Items(const MessageDef& message, size_t firstIndex);
inline std::vector<ItemDesc> Message_Items(const MessageDef& message) {
  return Message_Items(message, message.firstItem);
}

}  // namespace kiv
