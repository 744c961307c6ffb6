// The picture of a window's drop shadow.
#pragma once

#include <QImage>

#include "kiv/toolkit/colour.h"
#include "kiv/toolkit/geometry.h"

namespace kiv {

struct ShadowLook {
  int darkness = 150;  // the alpha of its solid part
  int sharpness = 5;   // the width of its soft edge
  int size = 0;        // how far it reaches beyond the window on every side
  Point offset{5, 5};
  Colour colour = 0;

  bool IsValid() const;
  // Where the shadow of that window lies.
  Rect Around(const Rect& window) const;
};

// Premultiplied, as large as ShadowLook::Around, and transparent where the window covers it.
QImage Make_Shadow_Image(Size window, const ShadowLook& look);

}  // namespace kiv
