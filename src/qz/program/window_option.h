// The small codes among the operands of the window statements.
#pragma once

#include <cstdint>

namespace kiv {

// The list of options ends with a 0. Each statement reads them all and ignores those it cannot use.
enum class WindowOption : uint8_t {
  WithMenu = 1,
  OnDesktop = 3,
  BesideWindow = 4,  // an object operand follows
  Modal = 5,
  BehindPrevious = 6,
  OtherMenu = 7,    // u32 id; only for a window that has a menu, which it replaces for good
  AnchorLabel = 8,  // u16: the control beside which a menu pops up
  Deferred = 9,
  AtCursor = 10,
  Compass = 12,        // a text such as "SO-SE"
  BesideControl = 15,  // u16 label
  ZeroLabel = 16,      // REFRESCAR_OBJETO passes 1 to the controls' redisplay
};

// In SIGUIENTE_OBJETO and CAMBIAR_ESTILO, before a control's label.
inline constexpr uint8_t kLabelForm = 2;
// In TECLA.
inline constexpr uint8_t kKeyLabelFollows = 3;

// The operand of PUNTERO. Waits nest.
enum class PointerShape : uint8_t { Usual = 0, Unchanged = 1, Waiting = 2 };

}  // namespace kiv
