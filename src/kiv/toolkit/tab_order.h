// Keyboard navigation among the windows inside a container, in the order of their creation.
// Hidden and disabled windows are passed over; null means there is nowhere to go.
#pragma once

#include "kiv/toolkit/message_target.h"

namespace kiv {

enum class Direction { Forward, Backward };

// Wraps around in `root`; from null it starts at the first or the last. It leaves an inner
// container at that one's end, and never enters one: the container passes the focus on itself.
MessageTarget* Next_Tab_Stop(const MessageTarget& root, const MessageTarget* from,
                             Direction direction = Direction::Forward);

// The next sibling in the same group that can take the focus, wrapping around.
MessageTarget* Next_In_Group(const MessageTarget& from, Direction direction);

// Searches at any depth, for an upper-case letter or a digit.
MessageTarget* Find_Mnemonic(const MessageTarget& root, char letter);

}  // namespace kiv
