// The tints by which a field shows its state when no style gives it a colour.
#pragma once

#include "kiv/toolkit/colour.h"

namespace kiv {

// Towards blue-green; white becomes a pale blue.
Colour Colour_Shift_Cool(Colour colour);

// Towards yellow.
Colour Colour_Shift_Light(Colour colour);

}  // namespace kiv
