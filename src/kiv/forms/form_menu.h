// A form's menu, as the form uses it. See FormHooks for where it comes from.
#pragma once

#include <cstdint>
#include <optional>

#include "kiv/toolkit/geometry.h"

class QMenuBar;

namespace kiv {

class Ventana;

class FormMenu {
 public:
  virtual ~FormMenu() = default;

  // A child of the form, which places it. A chosen item posts WM_COMMAND to the form.
  virtual QMenuBar* MakeBar(Ventana& form) = 0;

  // Evaluates the conditions of the top level again.
  virtual void Refresh() = 0;

  // Shows it as a pop-up at a screen point, and answers the chosen command.
  virtual std::optional<uint16_t> Track(Point at, uint16_t popupFlags) = 0;
};

}  // namespace kiv
