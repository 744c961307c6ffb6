// The font chooser. GUI thread only, after Start_Toolkit.
#pragma once

#include <string_view>

#include "kiv/toolkit/logical_font.h"

namespace kiv {

// The font's height is in points, as styles keep it. False when the user cancelled, which leaves
// the font alone.
bool Choose_Font(LogicalFont& font, std::string_view title);

}  // namespace kiv
