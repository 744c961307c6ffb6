// Measuring and drawing a custom tip. GUI thread only, after Start_Toolkit.
#pragma once

#include <QImage>
#include <string_view>

#include "kiv/tool_tips/tip_markup.h"
#include "kiv/toolkit/geometry.h"
#include "kiv/toolkit/logical_font.h"

namespace kiv {

struct TipPicture {
  QImage image;
  Size size;
  Rect closeButton;  // empty when it has none
  bool alignsRight = false;
};

// Plain text, in which "&" marks a mnemonic, or markup.
TipPicture Render_Tip(std::string_view text);

// What `own` leaves open comes from the tip's look.
LogicalFont Tip_Font(const TipLook& own, const TipLook& ofTip);

}  // namespace kiv
