// The short form in which a message with MessageDef::kFieldTexts travels: its fixed part, then each
// further item without its unused end and followed by a backquote.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "qz/base/runtime_error.h"
#include "qz/program/message_def.h"

namespace kiv {

// Appends the form of `area`, which has the message's layout and may be cut short.
void Mens_Area_To_Texts(std::string& out, std::string_view area, const MessageDef& message);

// Clears the area and stores as many items as came. Fails on one that lacks its backquote or is
// too long.
RuntimeError Mens_Texts_To_Area(std::span<char> area, std::string_view texts,
                                const MessageDef& message);

}  // namespace kiv
