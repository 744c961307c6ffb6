#include "kiv/services/foreign_keys.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <optional>
#include <ranges>
#include <vector>

#include "kiv/services/x_server.h"
#include "kiv/toolkit/key_map.h"
#include "kiv/toolkit/toolkit.h"
#include "platform/code_page.h"

#define XK_MISCELLANY
#include <X11/keysymdef.h>

namespace kiv {
namespace {

// Latin-1 characters are their own symbols; the others are marked.
constexpr xcb_keysym_t kLastLatinSymbol = 0xFF;
constexpr xcb_keysym_t kUnicodeSymbol = 0x0100'0000;

constexpr std::pair<uint16_t, xcb_keysym_t> kNamedKeys[] = {
    {VK_BACK, XK_BackSpace}, {VK_TAB, XK_Tab},           {VK_RETURN, XK_Return},
    {VK_SHIFT, XK_Shift_L},  {VK_CONTROL, XK_Control_L}, {VK_MENU, XK_Alt_L},
    {VK_PAUSE, XK_Pause},    {VK_CAPITAL, XK_Caps_Lock}, {VK_ESCAPE, XK_Escape},
    {VK_PRIOR, XK_Prior},    {VK_NEXT, XK_Next},         {VK_END, XK_End},
    {VK_HOME, XK_Home},      {VK_LEFT, XK_Left},         {VK_UP, XK_Up},
    {VK_RIGHT, XK_Right},    {VK_DOWN, XK_Down},         {VK_SNAPSHOT, XK_Print},
    {VK_INSERT, XK_Insert},  {VK_DELETE, XK_Delete},     {VK_LWIN, XK_Super_L},
    {VK_APPS, XK_Menu},      {VK_NUMLOCK, XK_Num_Lock},  {VK_SCROLL, XK_Scroll_Lock},
};

// 0 for a key that the server has no name for.
xcb_keysym_t Symbol_Of(const KeyStroke& stroke) {
  for (const auto& [key, symbol] : kNamedKeys) {
    if (stroke.key == key) return symbol;
  }
  if (stroke.key >= VK_F1 && stroke.key <= VK_F24) return XK_F1 + (stroke.key - VK_F1);
  const bool typesText = static_cast<uint8_t>(stroke.character) >= ' ';
  const char character = typesText ? stroke.character : Stroke_For_Key(stroke.key).character;
  const char32_t point = To_Code_Point(character);
  return point <= kLastLatinSymbol ? point : point | kUnicodeSymbol;
}

class Keyboard {
 public:
  explicit Keyboard(xcb_connection_t* server) : server_(server), setup_(*xcb_get_setup(server)) {
    const auto count = static_cast<uint8_t>(setup_.max_keycode - setup_.min_keycode + 1);
    const auto asked = xcb_get_keyboard_mapping(server, setup_.min_keycode, count);
    if (const auto map = Own_Reply(xcb_get_keyboard_mapping_reply(server, asked, nullptr))) {
      const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map.get());
      for (int i = 0; i < count; ++i, symbols += map->keysyms_per_keycode) {
        keys_.push_back({symbols[0], symbols[map->keysyms_per_keycode > 1]});
      }
    }
    const xcb_window_t root = xcb_setup_roots_iterator(&setup_).data->root;
    const auto state =
        Own_Reply(xcb_query_pointer_reply(server, xcb_query_pointer(server, root), nullptr));
    capsLock_ = state && state->mask & XCB_MOD_MASK_LOCK;
  }

  // The server must have taken the keys before the program goes on, or ends.
  ~Keyboard() {
    Own_Reply(xcb_get_input_focus_reply(server_, xcb_get_input_focus(server_), nullptr));
  }

  // As if Caps Lock were off.
  void Type(std::span<const KeyStroke> strokes) {
    if (capsLock_) Press({.key = VK_CAPITAL});
    for (const KeyStroke& stroke : strokes) Press(stroke);
    if (capsLock_) Press({.key = VK_CAPITAL});
  }

 private:
  struct Key {
    xcb_keysym_t plain;
    xcb_keysym_t shifted;
  };

  void Press(const KeyStroke& stroke) {
    const xcb_keysym_t symbol = Symbol_Of(stroke);
    const std::optional<size_t> key = KeyFor(symbol);
    if (!key) return;
    // A character decides by itself, since it lies elsewhere on every layout.
    const bool typesText = static_cast<uint8_t>(stroke.character) > ' ';
    const bool shift = keys_[*key].plain != symbol || (stroke.modifiers.shift && !typesText);

    std::vector<size_t> chord;
    const auto hold = [&](bool wanted, xcb_keysym_t modifier) {
      if (const auto held = wanted && modifier != symbol ? KeyFor(modifier) : std::nullopt)
        chord.push_back(*held);
    };
    hold(shift, XK_Shift_L);
    hold(stroke.modifiers.control, XK_Control_L);
    hold(stroke.modifiers.alt, XK_Alt_L);
    chord.push_back(*key);
    for (const size_t down : chord) Move(XCB_KEY_PRESS, down);
    for (const size_t up : std::views::reverse(chord)) Move(XCB_KEY_RELEASE, up);
  }

  // A symbol that the layout lacks is given to a key that no keyboard has. It keeps it, because
  // the other program may look it up at any later time.
  std::optional<size_t> KeyFor(xcb_keysym_t symbol) {
    if (symbol == XCB_NO_SYMBOL) return std::nullopt;
    auto key = std::ranges::find(keys_, symbol, &Key::plain);
    if (key == keys_.end()) key = std::ranges::find(keys_, symbol, &Key::shifted);
    if (key != keys_.end()) return key - keys_.begin();

    key = std::ranges::find_if(keys_,
                               [](Key spare) { return spare.plain == 0 && spare.shifted == 0; });
    if (key == keys_.end()) return std::nullopt;
    *key = {symbol, symbol};
    const xcb_keysym_t symbols[] = {symbol, symbol};
    xcb_change_keyboard_mapping(server_, 1, CodeOf(key - keys_.begin()), std::size(symbols),
                                symbols);
    return key - keys_.begin();
  }

  xcb_keycode_t CodeOf(size_t key) const {
    return static_cast<xcb_keycode_t>(setup_.min_keycode + key);
  }

  void Move(uint8_t event, size_t key) {
    xcb_test_fake_input(server_, event, CodeOf(key), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }

  xcb_connection_t* server_;
  const xcb_setup_t& setup_;
  std::vector<Key> keys_;
  bool capsLock_ = false;
};

}  // namespace

bool Press_Keys_In_Other_Program(std::span<const KeyStroke> strokes) {
  xcb_connection_t* server = Start_Toolkit() ? X_Connection() : nullptr;
  const auto* extension = server ? xcb_get_extension_data(server, &xcb_test_id) : nullptr;
  if (extension == nullptr || !extension->present) return false;
  Keyboard(server).Type(strokes);
  return true;
}

}  // namespace kiv
