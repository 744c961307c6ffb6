#include "kiv/services/keys.h"

#include <vector>

#include "kiv/forms/display_binding.h"
#include "kiv/services/foreign_keys.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/key_map.h"
#include "kiv/toolkit/keyboard.h"
#include "kiv/toolkit/loop.h"
#include "kiv/window_services/window_services.h"
#include "kiv/window_services/window_statements.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/record_files.h"

namespace kiv {
namespace {

constexpr size_t kMostConditions = 4;
constexpr KeyCode kVirtualKeyBits = 0xFF;

RuntimeError Direct_Keys_To(ObjectId window, uint16_t label) {
  if (window != 0) {
    if (!Ventana_Is_Open(window)) return RuntimeError::WindowNotOpen;
    Ventana_Activate(window);
  }
  if (label != 0) {
    const DisplayBindingPtr binding = Find_Display_Binding(label);
    if (binding == nullptr) return RuntimeError::LabelNotReachable;
    Set_Focus(binding->window);
  }
  return RuntimeError::None;
}

KeyStroke Stroke_For_Code(KeyCode code) {
  const Modifiers held{.shift = (code & kShiftBit) != 0,
                       .control = (code & kControlBit) != 0,
                       .alt = (code & kAltBit) != 0};
  uint16_t key = code & kVirtualKeyBits;
  if (key == VK_NONE && held.Any()) key = held.alt ? VK_MENU : held.control ? VK_CONTROL : VK_SHIFT;
  return Stroke_For_Key(key, held);
}

bool Is_Known(KeyClass keys) { return keys >= KeyClass::Digits && keys <= KeyClass::Enter; }

bool Takes(KeyClass keys, int key) {
  const bool digit = key >= '0' && key <= '9';
  const bool letter = key >= 'A' && key <= 'Z';
  switch (keys) {
    case KeyClass::Digits: return digit;
    case KeyClass::Letters: return letter;
    case KeyClass::DigitsOrLetters: return digit || letter;
    case KeyClass::Enter: return key == VK_RETURN;
  }
  return false;
}

class KeyReceiver {
 public:
  explicit KeyReceiver(std::span<const KeyCondition> conditions) : conditions_(conditions) {}

  std::string Receive() {
    const auto start = std::chrono::steady_clock::now();
    const auto timeLeft = [&] {
      return std::chrono::ceil<std::chrono::milliseconds>(start + Current().timeOut -
                                                          std::chrono::steady_clock::now());
    };
    {
      const KeyCapture capture([this](const KeyStroke& stroke) { return Examine(stroke); });
      Pump_Pending();
      while (!ended_ && timeLeft().count() > 0) {
        const size_t received = text_.size();
        const auto progress = [&] { return ended_ || text_.size() != received || Is_Finishing(); };
        if (!Pump_For(timeLeft(), progress) || Is_Finishing()) return {};
      }
    }
    for (const KeyStroke& stroke : unused_) Post_Key(stroke);
    return text_;
  }

 private:
  const KeyCondition& Current() const { return conditions_[current_]; }

  // Keys that are not used wait, so that no form acts on them in the middle of the procedure.
  bool Examine(const KeyStroke& stroke) {
    if (stroke.key == VK_SHIFT) return true;
    const bool onKeypad = stroke.key >= VK_NUMPAD0 && stroke.key <= VK_NUMPAD9;
    const int key = onKeypad ? stroke.key - VK_NUMPAD0 + '0' : stroke.key;
    if (!ended_ && Accepts(key)) {
      text_ += static_cast<char>(key);
      ended_ = std::ssize(text_) >= Current().count;
      return true;
    }
    if (!std::exchange(ended_, true)) text_.clear();
    unused_.push_back(stroke);
    return true;
  }

  bool Accepts(int key) {
    while (!Takes(Current().keys, key)) {
      if (!text_.empty() || !Is_Known(Current().keys) || current_ + 1 == conditions_.size())
        return false;
      ++current_;
    }
    return true;
  }

  std::span<const KeyCondition> conditions_;
  size_t current_ = 0;
  std::string text_;
  bool ended_ = false;
  std::vector<KeyStroke> unused_;
};

// What was typed may be a password, so it stays out of the trace.
StatementResult Builtin_RECIBIR_TECLADO(Statement& call) {
  std::vector<KeyCondition> conditions;
  while (call.HasOperand() && conditions.size() < kMostConditions) {
    KeyCondition condition{.count = call.Long()};
    if (!call.HasOperand()) break;
    condition.timeOut = std::chrono::seconds(call.Long());
    if (call.HasOperand()) condition.keys = KeyClass{call.Long()};
    conditions.push_back(condition);
  }
  Commit_Before_Waiting();
  const std::string typed = Receive_Keyboard(conditions);
  return Return_Secret(call, Text_Value(typed));
}

}  // namespace

RuntimeError Send_Keys(KeyCode code, std::string_view text, ObjectId window, uint16_t label) {
  if (const RuntimeError error = Direct_Keys_To(window, label); Failed(error)) {
    if (code == 0) return error;
    Trace(LogDetailFlags::Details, "{} no existe",
          error == RuntimeError::WindowNotOpen ? "Objeto" : "Etiqueta");
    return RuntimeError::None;
  }
  std::vector<KeyStroke> strokes;
  if (code != 0) {
    strokes.push_back(Stroke_For_Code(code));
  } else {
    for (const char character : text) strokes.push_back(Stroke_For_Character(character));
  }
  if (Active_Window() == WindowHandle::None && Press_Keys_In_Other_Program(strokes)) {
    return RuntimeError::None;
  }
  for (const KeyStroke& stroke : strokes) Post_Key(stroke);
  return RuntimeError::None;
}

std::string Receive_Keyboard(std::span<const KeyCondition> conditions) {
  if (conditions.empty() || Is_Finishing()) return {};
  return KeyReceiver(conditions).Receive();
}

void Install_Keys() {
  Window_Statement_Hooks().sendKeys = Send_Keys;
  Register_Builtins(
      {{BuiltinFunctionCode::RecibirTeclado, "RECIBIR_TECLADO", Builtin_RECIBIR_TECLADO}});
}

}  // namespace kiv
