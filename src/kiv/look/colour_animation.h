// Fades a window's colour when its value changes. GUI thread only.
//
// The owner is posted VWM_ANIM_BEGIN, a VWM_ANIM_STEP whenever the colours have moved on, and
// VWM_ANIM_END, each with the ColourAnimationPtr as its payload.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kiv/toolkit/colour.h"
#include "kiv/toolkit/window_handle.h"

namespace kiv {

// The values of QZPARAB.
enum class AnimationCurve : int {
  Linear = 0,  // from the first colour to the second
  SmoothStop = 1,
  CubicFlash = 2,  // from the second colour to the first and back, in twice the time
  LinearFlash = 3,
  Discrete = 4,
};

struct AnimationSettings {
  std::chrono::duration<double> duration{0.6};  // QZDUR
  double finalVelocity = 100;                   // QZVEL, in colour steps a second
  AnimationCurve curve = AnimationCurve::LinearFlash;

  std::chrono::duration<double> TotalTime() const;
  Colour ColourAt(std::chrono::duration<double> elapsed, Colour from, Colour to) const;
};

// Read from the environment when they are first needed.
const AnimationSettings& Animation_Settings();

// Names a grid's cell. Cells that change together share one animation.
struct AnimatedCell {
  int32_t key = 0;
  int32_t column = -1;

  friend bool operator==(AnimatedCell, AnimatedCell) = default;
};

struct CCustomAnimationController {
  WindowHandle owner = WindowHandle::None;
  Colour from = 0;
  Colour to = 0;
  Colour secondTo = kColourUndefined;  // a second colour, which moves from `from` too
  int32_t sequence = 0;                // 1, 2, 3 and so on
  std::vector<AnimatedCell> cells;
  int updateCount = 0;
  bool running = false;
  Colour current = 0;
  Colour currentSecond = kColourUndefined;
};

using ColourAnimationPtr = std::shared_ptr<const CCustomAnimationController>;

// Without a cell it ends the window's running animations, and settles on their colour instead.
ColourAnimationPtr StartColorAnimation(WindowHandle owner, Colour from, Colour to,
                                       std::optional<AnimatedCell> cell = {},
                                       Colour secondTo = kColourUndefined);

void StopColorAnimations();

}  // namespace kiv
