// Blinks the part of a control's text that changed, in a rising or a falling pair of colours.
//
// The control calls Update when its text changes and at each kTimer tick, repaints, and paints
// Shown() over its text. Painting never advances the blink. GUI thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kiv/look/colour_requests.h"
#include "kiv/toolkit/window_handle.h"

namespace kiv {

class ChangeHighlight {
 public:
  static constexpr int kTimer = 1;

  struct Parts {
    std::string unchanged;
    std::string changed;
    ColourPair colours;
  };

  ChangeHighlight();

  // The style gives the rising text and back colours, then the falling ones.
  void Setup(const CodeRef& style, WindowHandle owner, ColourPair defaults);

  // True when the changed part is to show now. The same text again is the next half of the blink.
  bool Update(std::string_view text);

  bool IsActive() const { return dueMicros_.has_value(); }
  // Null in the dark half of the blink, and when nothing blinks.
  const Parts* Shown() const { return shown_ ? &parts_ : nullptr; }

 private:
  void Begin(std::string_view text);

  std::chrono::milliseconds flashPeriod_;
  std::chrono::microseconds lapse_;
  bool armed_ = false;
  WindowHandle owner_ = WindowHandle::None;
  ColourPair rising_;
  ColourPair falling_;
  std::optional<std::string> previous_;
  Parts parts_;
  std::optional<int64_t> dueMicros_;
  bool shown_ = false;
};

}  // namespace kiv
