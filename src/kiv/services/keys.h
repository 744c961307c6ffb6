// Keys that the program presses, and keys that it waits for. GUI thread only.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "kiv/forms/event_dispatch.h"
#include "qz/base/runtime_error.h"

namespace kiv {

// Lets TECLA work, and registers RECIBIR_TECLADO.
void Install_Keys();

// Presses the key, or with 0 types the text, in the window and at the label if they are not 0. The
// keys arrive once the running procedure lets them; while another program is in front, that gets
// them. Only typing fails for a missing window or label.
RuntimeError Send_Keys(KeyCode code, std::string_view text, ObjectId window, uint16_t label);

enum class KeyClass { Digits = 1, Letters = 2, DigitsOrLetters = 3, Enter = 4 };

struct KeyCondition {
  int count = 0;
  std::chrono::seconds timeOut{};  // from the start of the wait
  KeyClass keys = KeyClass::DigitsOrLetters;
};

// The first key chooses the first condition that takes it. Answers what was typed when its count
// or its time is reached, and nothing after a key that it refuses, which goes to its window.
std::string Receive_Keyboard(std::span<const KeyCondition> conditions);

}  // namespace kiv
