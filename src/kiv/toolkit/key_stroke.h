// Keys and mouse buttons as the program's key tables know them.
#pragma once

#include <cstdint>

#include "kiv/toolkit/geometry.h"

namespace kiv {

// Digits and letters are their own upper-case characters.
enum VirtualKey : uint16_t {
  VK_NONE = 0,
  VK_BACK = 8,
  VK_TAB = 9,
  VK_CLEAR = 12,
  VK_RETURN = 13,
  VK_SHIFT = 16,
  VK_CONTROL = 17,
  VK_MENU = 18,  // Alt
  VK_PAUSE = 19,
  VK_CAPITAL = 20,
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_PRIOR = 33,
  VK_NEXT = 34,
  VK_END = 35,
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_SNAPSHOT = 44,
  VK_INSERT = 45,
  VK_DELETE = 46,
  VK_LWIN = 91,
  VK_APPS = 93,
  VK_NUMPAD0 = 96,
  VK_NUMPAD9 = 105,
  VK_MULTIPLY = 106,
  VK_ADD = 107,
  VK_SUBTRACT = 109,
  VK_DECIMAL = 110,
  VK_DIVIDE = 111,
  VK_F1 = 112,
  VK_F2,
  VK_F3,
  VK_F4,
  VK_F5,
  VK_F6,
  VK_F7,
  VK_F8,
  VK_F9,
  VK_F10,
  VK_F11,
  VK_F12,
  VK_F24 = 135,
  VK_NUMLOCK = 144,
  VK_SCROLL = 145,
  VK_SEMICOLON = 186,
  VK_PLUS = 187,
  VK_COMMA = 188,
  VK_MINUS = 189,
  VK_PERIOD = 190,
  VK_SLASH = 191,
  VK_BACKQUOTE = 192,
  VK_OPEN_BRACKET = 219,
  VK_BACKSLASH = 220,
  VK_CLOSE_BRACKET = 221,
  VK_QUOTE = 222,
};

// AltGr counts as neither Ctrl nor Alt.
struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;

  bool Any() const { return shift || control || alt; }
  friend bool operator==(Modifiers, Modifiers) = default;
};

enum class KeySource {
  Keyboard,
  Statement,
  Device,       // a keypad or game pad
  PassThrough,  // plain typing, which the form keeps from its key tables
};

// One press of a key, together with the character it types.
struct KeyStroke {
  uint16_t key = VK_NONE;
  Modifiers modifiers;
  char character = 0;  // Windows-1252; 0 when it types none
  KeySource source = KeySource::Keyboard;
  bool repeated = false;

  bool IsModifierKey() const { return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU; }
};

struct MouseInput {
  uint32_t message = 0;  // WM_MOUSEMOVE or a button message
  Point position;        // in the client area of the window that is told
  Modifiers modifiers;
};

}  // namespace kiv
