// A form's two tool tips, as forms and controls use them. See FormHooks for where they come from.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "kiv/forms/captions.h"
#include "kiv/forms/form_types.h"
#include "kiv/toolkit/key_stroke.h"

namespace kiv {

// The plain tip. It also serves disabled windows.
class ToolTip {
 public:
  virtual ~ToolTip() = default;

  // Adding a window again replaces its text.
  virtual void AddTool(WindowHandle window, std::string_view text) = 0;
  virtual void RemoveTool(WindowHandle window) = 0;
  virtual void SetInitialDelay(std::chrono::milliseconds delay) = 0;
  virtual void SetAutoPopTime(std::chrono::milliseconds time) = 0;

  // Every mouse event of the form, in its client coordinates.
  virtual void Relay(const MouseInput& input) = 0;
};

// The markup tip. A negative number of seconds or delay keeps the tip's own.
class CustomToolTip {
 public:
  virtual ~CustomToolTip() = default;

  virtual void AddTool(WindowHandle window, std::string_view text, int seconds, int delay) = 0;
  void AddToolLiteral(WindowHandle window, std::string_view text, int seconds, int delay) {
    AddTool(window, Escape_Ampersands(text), seconds, delay);
  }
  virtual std::string GetToolText(WindowHandle window) const = 0;
  // Shows at once.
  virtual void AddRectTool(const CustomTipRequest& request) = 0;

  // The mouse moved while a control claims this tip.
  virtual void Relay(std::chrono::milliseconds delay, bool showNow) = 0;
  // For Enter and Escape. False when it was not showing.
  virtual bool Dismiss() = 0;
};

}  // namespace kiv
