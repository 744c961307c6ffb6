/*
 * Translates keys and mouse buttons between Qt's events and the VK_ and WM_ numbers, in both
 * directions. The tables serve both ways, and a search stops at its first match, so the order of
 * rows decides wherever a value occurs twice. Incoming key events become a KeyStroke with a
 * virtual key and, if one was typed, a character. Outgoing strokes are completed by Stroke_For_Key
 * or Stroke_For_Character and turned into Qt events by Make_Key_Event.
 */
#include "kiv/toolkit/key_map.h"

#include <QWidget>

#include "kiv/toolkit/message_numbers.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

struct NamedKey {
  int qtKey;
  uint16_t key;
  // Zero when the key types nothing.
  char character = 0;
};

// Where two rows share a virtual key, the first is the one Qt_Key_Of gives back: VK_RETURN becomes
// Key_Return, not Key_Enter, and VK_LWIN becomes Key_Meta.
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Backspace, VK_BACK, '\b'},
    {Qt::Key_Tab, VK_TAB, '\t'},
    {Qt::Key_Backtab, VK_TAB, '\t'},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN, '\r'},
    {Qt::Key_Enter, VK_RETURN, '\r'},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE, '\x1B'},
    {Qt::Key_Space, VK_SPACE, ' '},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Super_L, VK_LWIN},
    {Qt::Key_Menu, VK_APPS},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
};

// Both separators mean VK_DECIMAL, as the layout decides which one the key types. Going back, the
// period comes first and wins.
constexpr NamedKey kKeypadSymbols[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY, '*'}, {Qt::Key_Plus, VK_ADD, '+'},
    {Qt::Key_Minus, VK_SUBTRACT, '-'},    {Qt::Key_Period, VK_DECIMAL, '.'},
    {Qt::Key_Comma, VK_DECIMAL, ','},     {Qt::Key_Slash, VK_DIVIDE, '/'},
};

struct SymbolKey {
  uint16_t key;
  char plain;
  char shifted;
};

// Shifted symbols as on a US keyboard. For real key events, the scan code of the digit row is
// tried before this table.
constexpr SymbolKey kSymbolKeys[] = {
    {'1', '1', '!'},           {'2', '2', '@'},
    {'3', '3', '#'},           {'4', '4', '$'},
    {'5', '5', '%'},           {'6', '6', '^'},
    {'7', '7', '&'},           {'8', '8', '*'},
    {'9', '9', '('},           {'0', '0', ')'},
    {VK_SEMICOLON, ';', ':'},  {VK_PLUS, '=', '+'},
    {VK_COMMA, ',', '<'},      {VK_MINUS, '-', '_'},
    {VK_PERIOD, '.', '>'},     {VK_SLASH, '/', '?'},
    {VK_BACKQUOTE, '`', '~'},  {VK_OPEN_BRACKET, '[', '{'},
    {VK_BACKSLASH, '\\', '|'}, {VK_CLOSE_BRACKET, ']', '}'},
    {VK_QUOTE, '\'', '"'},
};

// X11 key codes of the row "1234567890", which every layout shifts to different symbols.
constexpr quint32 kFirstDigitScanCode = 10;
// The characters double as virtual keys, since a digit key's code is the digit's own character
// code.
constexpr std::string_view kDigitRow = "1234567890";

struct ButtonMessages {
  Qt::MouseButton button;
  uint32_t press;
  uint32_t release;
  uint32_t doubleClick;
};

constexpr ButtonMessages kButtonMessages[] = {
    {Qt::LeftButton, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
    {Qt::RightButton, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
    {Qt::MiddleButton, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
};

constexpr int kLowerCaseOffset = 'a' - 'A';

bool Is_Letter_Key(int key) { return key >= 'A' && key <= 'Z'; }
bool Is_Keypad_Key(int key) { return key >= VK_NUMPAD0 && key <= VK_DIVIDE; }

uint16_t Keypad_Key_Of(int qtKey) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return VK_NUMPAD0 + (qtKey - Qt::Key_0);
  for (const NamedKey& entry : kKeypadSymbols) {
    if (entry.qtKey == qtKey) return entry.key;
  }
  return VK_NONE;
}

uint16_t Virtual_Key_Of(const QKeyEvent& event) {
  const int qtKey = event.key();
  if (event.modifiers() & Qt::KeypadModifier) {
    // Enter and the arrows on the keypad are not found there, and fall through to the general
    // tables.
    if (const uint16_t key = Keypad_Key_Of(qtKey)) return key;
  }
  // For A to Z, Qt's key codes and the virtual keys are the same numbers.
  if (Is_Letter_Key(qtKey)) return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
  for (const NamedKey& entry : kNamedKeys) {
    if (entry.qtKey == qtKey) return entry.key;
  }
  // Unsigned on purpose: a code below 10 wraps to a huge number and fails the range test. Code 16
  // gives place 6 and so '7', even on a German layout, where Shift+7 types '/' and would otherwise
  // be taken for VK_SLASH.
  if (const quint32 place = event.nativeScanCode() - kFirstDigitScanCode;
      place < kDigitRow.size()) {
    return kDigitRow[place];
  }
  for (const SymbolKey& entry : kSymbolKeys) {
    if (entry.plain == qtKey || entry.shifted == qtKey) return entry.key;
  }
  return VK_NONE;
}

int Qt_Key_Of(const KeyStroke& stroke) {
  // Qt reports Shift+Tab as a key of its own, and the table would give plain Key_Tab.
  if (stroke.key == VK_TAB && stroke.modifiers.shift) return Qt::Key_Backtab;
  if (Is_Letter_Key(stroke.key)) return stroke.key;
  if (stroke.key >= VK_F1 && stroke.key <= VK_F24) return Qt::Key_F1 + (stroke.key - VK_F1);
  for (const NamedKey& entry : kNamedKeys) {
    if (entry.key == stroke.key) return entry.qtKey;
  }
  // Qt names every other key by the character it types.
  const char character = stroke.character ? stroke.character : Stroke_For_Key(stroke.key).character;
  // The stroke has no character and its key types none either, so Qt has no name for it.
  if (character == 0) return Qt::Key_unknown;
  // Upper case, because Qt names a letter key by its capital. VK_SEMICOLON, for instance, arrives
  // here as ';', which is also Qt's code for that key.
  return To_QString({&character, 1}).front().toUpper().unicode();
}

char Character_Of(uint16_t key, bool shift) {
  // 'A' is 65, and adding 32 gives 'a', 97.
  if (Is_Letter_Key(key)) return static_cast<char>(shift ? key : key + kLowerCaseOffset);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<char>('0' + (key - VK_NUMPAD0));
  for (const NamedKey& entry : kNamedKeys) {
    // Returns even when the character is 0: a named key that types nothing ends the search.
    if (entry.key == key) return entry.character;
  }
  for (const NamedKey& entry : kKeypadSymbols) {
    if (entry.key == key) return entry.character;
  }
  for (const SymbolKey& entry : kSymbolKeys) {
    if (entry.key == key) return shift ? entry.shifted : entry.plain;
  }
  return 0;
}

}  // namespace

Modifiers From_Qt_Modifiers(Qt::KeyboardModifiers modifiers) {
  return {.shift = modifiers.testFlag(Qt::ShiftModifier),
          .control = modifiers.testFlag(Qt::ControlModifier),
          .alt = modifiers.testFlag(Qt::AltModifier)};
}

Qt::KeyboardModifiers To_Qt_Modifiers(Modifiers modifiers) {
  Qt::KeyboardModifiers result;
  result.setFlag(Qt::ShiftModifier, modifiers.shift);
  result.setFlag(Qt::ControlModifier, modifiers.control);
  result.setFlag(Qt::AltModifier, modifiers.alt);
  return result;
}

KeyStroke Key_Stroke_Of(const QKeyEvent& event) {
  KeyStroke stroke{.key = Virtual_Key_Of(event),
                   .modifiers = From_Qt_Modifiers(event.modifiers()),
                   .repeated = event.isAutoRepeat()};
  // Key_Backtab means Shift+Tab, so Shift is set even if the event does not report it. Qt_Key_Of
  // relies on it for the way back.
  if (event.key() == Qt::Key_Backtab) stroke.modifiers.shift = true;
  // Delete carries a control character as its text and Alt strokes are commands, so neither counts
  // as typing.
  if (event.text().size() == 1 && stroke.key != VK_DELETE && !stroke.modifiers.alt) {
    const std::string typed = From_QString(event.text());
    // The text is converted there and back, and a character that does not survive unchanged is
    // left out, so no substitute for it is ever typed.
    if (typed.size() == 1 && To_QString(typed) == event.text()) stroke.character = typed.front();
  }
  return stroke;
}

std::unique_ptr<QKeyEvent> Make_Key_Event(QEvent::Type type, const KeyStroke& stroke) {
  Qt::KeyboardModifiers modifiers = To_Qt_Modifiers(stroke.modifiers);
  // The flag lets Virtual_Key_Of tell the keypad's 5 from the digit row's when the event comes
  // back through the filter.
  modifiers.setFlag(Qt::KeypadModifier, Is_Keypad_Key(stroke.key));
  const QString text = stroke.character ? To_QString({&stroke.character, 1}) : QString();
  return std::make_unique<QKeyEvent>(type, Qt_Key_Of(stroke), modifiers, text, stroke.repeated);
}

KeyStroke Stroke_For_Character(char character) {
  if (Is_Letter_Key(character)) return Stroke_For_Key(character, {.shift = true});
  // For 'a', 97 - 32 = 65 is a letter key, and the stroke is A without Shift.
  if (Is_Letter_Key(character - kLowerCaseOffset))
    return Stroke_For_Key(character - kLowerCaseOffset);
  for (const NamedKey& entry : kNamedKeys) {
    // Without the test for 0, a null character would match the first key that types nothing.
    if (character != 0 && entry.character == character) return Stroke_For_Key(entry.key);
  }
  for (const SymbolKey& entry : kSymbolKeys) {
    if (entry.plain == character) return Stroke_For_Key(entry.key);
    // '?' becomes VK_SLASH with Shift.
    if (entry.shifted == character) return Stroke_For_Key(entry.key, {.shift = true});
  }
  // No key in the tables types this character, so the stroke carries the character alone.
  return {.character = character};
}

KeyStroke Stroke_For_Key(uint16_t key, Modifiers modifiers) {
  KeyStroke stroke{.key = key, .modifiers = modifiers};
  // With Alt held the stroke is a command and types no character.
  if (modifiers.alt) return stroke;
  if (!modifiers.control) {
    stroke.character = Character_Of(key, modifiers.shift);
  } else if (Is_Letter_Key(key)) {
    // Ctrl+C gives 67 - 65 + 1 = 3. Control with a key that is no letter leaves the character
    // unset.
    stroke.character = static_cast<char>(key - 'A' + 1);  // the control character
  }
  return stroke;
}

uint32_t Mouse_Message_Of(const QMouseEvent& event) {
  if (event.type() == QEvent::MouseMove) return WM_MOUSEMOVE;
  for (const ButtonMessages& entry : kButtonMessages) {
    if (entry.button != event.button()) continue;
    if (event.type() == QEvent::MouseButtonPress) return entry.press;
    // Whatever is neither press nor release is taken for a double click, so callers must pass
    // mouse button or move events only.
    return event.type() == QEvent::MouseButtonRelease ? entry.release : entry.doubleClick;
  }
  return 0;
}

std::unique_ptr<QMouseEvent> Make_Mouse_Event(const MouseInput& input, const QWidget& widget) {
  const QPoint local = To_QPoint(input.position);
  auto make = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
    return std::make_unique<QMouseEvent>(type, local, widget.mapToGlobal(local), button, held,
                                         To_Qt_Modifiers(input.modifiers));
  };
  for (const auto& [button, press, release, doubleClick] : kButtonMessages) {
    if (input.message == press) return make(QEvent::MouseButtonPress, button, button);
    // Qt's held buttons describe the state after the event, so a release no longer includes its
    // own button.
    if (input.message == release) return make(QEvent::MouseButtonRelease, button, Qt::NoButton);
    if (input.message == doubleClick) return make(QEvent::MouseButtonDblClick, button, button);
  }
  // Null for anything but a button message, WM_MOUSEMOVE included, so the caller has to test the
  // result.
  return nullptr;
}

}  // namespace kiv
