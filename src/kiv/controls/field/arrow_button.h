// The small button of a list or a spin.
#pragma once

#include <QPainter>
#include <optional>

#include "kiv/toolkit/colour.h"

namespace kiv {

struct ArrowButton {
  Qt::ArrowType arrow = Qt::DownArrow;
  bool pressed = false;
  bool enabled = true;
  std::optional<Colour> face;  // a skin overrides it
};

void Paint_Arrow_Button(QPainter& painter, const QWidget& widget, const QRect& area,
                        const ArrowButton& button);

}  // namespace kiv
