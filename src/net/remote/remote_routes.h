// The ways that a remote-file message can take. What cannot be sent is lost without a word.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/transport/node_code.h"

namespace kiv {

// The sender of what the program has posted to itself.
inline constexpr NodeCode kOwnPostSender = 0;

// The destination list of the last "REQUERIR", which later requests and relayed ones carry.
void RF_Set_Relay_Block(std::string_view block);
const std::string& RF_Relay_Block();

// Answers the link that it went out on: none when there is no server link.
std::optional<NodeCode> RF_Send_Up(std::string_view body, std::string_view relayBlock);
void RF_Send_To(NodeCode node, std::string_view body);
void RF_Post_Local(std::string body);

}  // namespace kiv
