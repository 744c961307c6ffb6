// Key presses that do not come from the keyboard, and the state of the modifier keys.
#pragma once

#include <functional>

#include "kiv/toolkit/key_stroke.h"
#include "kiv/toolkit/message.h"

namespace kiv {

// Those of the stroke being handled, else those of the last input event.
Modifiers Held_Modifiers();

// Handles the stroke now, as if it were typed with the focus on that window.
void Press_Key(WindowHandle window, KeyStroke stroke);

// Queues the stroke for whichever window has the focus when its turn comes.
void Post_Key(const KeyStroke& stroke);

// The stroke that a WM_KEYDOWN or WM_SYSKEYDOWN stands for.
KeyStroke Key_Stroke_Of(Message& message);

// While one exists, it is offered every key press before any window; true takes the press.
class KeyCapture {
 public:
  using Handler = std::function<bool(const KeyStroke&)>;

  explicit KeyCapture(Handler handler);
  ~KeyCapture();
  KeyCapture(const KeyCapture&) = delete;
  KeyCapture& operator=(const KeyCapture&) = delete;

 private:
  Handler outer_;
};

}  // namespace kiv
