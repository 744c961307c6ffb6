// Where remote-file messages enter the program. Interpreter thread only.
#pragma once

#include <string_view>

#include "net/transport/node_code.h"

namespace kiv {

// Serves the message, applies it, or passes it on. The body comes without its three digits.
void RF_Receive(std::string_view body, NodeCode sender, bool isFailureNotice);

// Forgets every request, served or made, and every cursor.
void RF_Shutdown();

}  // namespace kiv
