// Key presses for whichever program has the desktop's focus.
#pragma once

#include <span>

#include "kiv/toolkit/key_stroke.h"

namespace kiv {

// False without an X server that lets programs press keys.
bool Press_Keys_In_Other_Program(std::span<const KeyStroke> strokes);

}  // namespace kiv
