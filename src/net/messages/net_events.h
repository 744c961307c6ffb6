#pragma once

#include "net/nodes/network.h"

namespace kiv {

// Acts on the connection's record, and tells the program by message 000 (999 for an event without
// a meaning). A failed connect is only told when no other way is left to try. Any thread may call.
void Mens_Net_Event(const NetEvent& event);

}  // namespace kiv
