/*
 * Turns the raw bytes of keypads and game pads into key numbers, which it finds with
 * Lookup_Device_Key. The keypad decoder carries a flag from call to call that says whether the
 * last byte was the break prefix. The game pad decoder collects changes in its set of held buttons
 * and its two axes, and gives keys when a SYN_REPORT event closes the state. Axes have to be
 * described before events are decoded, or the stick gives no direction.
 */
#include "hidevice/decoders.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/bytes.h"
#include "platform/code_page.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr uint8_t kBreakPrefix = 0xF0;
constexpr size_t kReportSizeWithId = 9;

constexpr int kLastButton = 10;
constexpr int kButtonsOfAKind = 16;

// On a stick that goes from 0 to 255.
constexpr int kFullTravel = 255;
constexpr int kCentreStart = 40;
constexpr int kCentreEnd = 215;

struct Direction {
  std::string_view trace;
  std::optional<int> code;
};

// From the top left, row by row.
constexpr Direction kDirections[3][3] = {
    {{"The Left-Up Arrow was pressed"},
     {"The Up Arrow was pressed", 20},
     {"The Right-Up Arrow was pressed "}},
    {{"The Left  Arrow was pressed", 22}, {}, {"The Right Arrow was pressed", 23}},
    {{"The Left-Down Arrow was pressed"},
     {"The Down Arrow was pressed ", 21},
     {"The Right-Down Arrow was pressed"}},
};

// 0, 1 for the centre, or 2.
int Third_Of(const input_absinfo& axis) {
  // Scales the value to 0..255: a stick from -32768 to 32767 that rests at 0 gives 32768 * 255 /
  // 65535 = 127, the centre. The 64-bit sums keep a wide range from overflowing, and DescribeAxis
  // lets in no range that would make the divisor zero.
  const int64_t position =
      (int64_t{axis.value} - axis.minimum) * kFullTravel / (int64_t{axis.maximum} - axis.minimum);
  return (position >= kCentreStart) + (position >= kCentreEnd);
}

// Joysticks and game pads number their buttons from different codes.
int Button_Number(int code) {
  for (const int first : {BTN_JOYSTICK, BTN_GAMEPAD}) {
    if (code >= first && code < first + kButtonsOfAKind) return code - first + 1;
  }
  // Even code 0 gives 16 here, which is above kLastButton, so no other code passes for a numbered
  // button.
  return code + kButtonsOfAKind;
}

}  // namespace

DeviceKeys KeypadDecoder::Decode_Device_Codes(std::string_view codes) {
  DeviceKeys keys;
  for (const uint8_t code : codes) {
    // Reads whether the byte before was the prefix and notes whether this one is. For 1C F0 1C the
    // first 1C gives its key and the second gives none. The flag outlives the call, since the
    // prefix and its code may come in separate calls.
    const bool comesUp = std::exchange(keyComesUp_, code == kBreakPrefix);
    if (code == kBreakPrefix) continue;
    const auto key = Lookup_Device_Key(code, /*shifted=*/false);
    if (!key) {
      Trace(LogDetailFlags::Windows, "Codigo hardware no se encuentra especificado: {}", code);
      break;
    }
    if (!comesUp) keys.push_back(*key);
  }
  return keys;
}

DeviceKeys KeypadDecoder::DecodeReport(std::string_view report) {
  ByteReader reader(report);
  if (report.size() >= kReportSizeWithId) reader.Skip(1);
  const size_t count = reader.U8();
  // A count larger than what is left is cut to what is left.
  return Decode_Device_Codes(reader.Rest().substr(0, count));
}

void GamePadDecoder::DescribeAxis(int axis, const input_absinfo& range) {
  if (range.maximum > range.minimum) (axis == ABS_X ? across_ : down_) = range;
}

DeviceKeys GamePadDecoder::Decode(std::string_view events) {
  DeviceKeys keys;
  for (input_event event; events.size() >= sizeof event; events.remove_prefix(sizeof event)) {
    // Copied out, because the bytes of a string need not be aligned for an input_event.
    std::memcpy(&event, events.data(), sizeof event);
    if (event.type == EV_KEY && event.value != 0) buttons_.insert(Button_Number(event.code));
    if (event.type == EV_KEY && event.value == 0) buttons_.erase(Button_Number(event.code));
    if (event.type == EV_ABS && event.code == ABS_X && across_) across_->value = event.value;
    if (event.type == EV_ABS && event.code == ABS_Y && down_) down_->value = event.value;
    if (event.type == EV_SYN && event.code == SYN_REPORT) AddHeldKeys(keys);
    // A release may be among what was lost.
    if (event.type == EV_SYN && event.code == SYN_DROPPED) buttons_.clear();
  }
  return keys;
}

void GamePadDecoder::AddHeldKeys(DeviceKeys& keys) const {
  const bool shifted = std::ranges::any_of(buttons_, [](int button) {
    return Lookup_Device_Key(button, /*shifted=*/false) == kGamePadShiftKey;
  });
  const auto press = [&](int code) {
    const auto key = Lookup_Device_Key(code, shifted);
    // While shifted, the shift button too is looked up by its shifted key, so it gives nothing
    // unless it has one.
    if (key && (buttons_.size() < 2 || key != kGamePadShiftKey)) keys.push_back(*key);
  };
  for (const int button : buttons_) {
    if (button > kLastButton) {
      Trace(LogDetailFlags::Windows, "{}", "Número de boton no reconocido"_ansi);
      continue;
    }
    Trace(LogDetailFlags::Windows, "Boton {} del GamePad presionado", button);
    press(button);
  }
  if (const auto code = DirectionCode()) press(*code);
}

std::optional<int> GamePadDecoder::DirectionCode() const {
  if (!across_ || !down_) return std::nullopt;
  // The vertical axis picks the row. A stick held fully left is row 1, column 0, hence code 22.
  // Diagonals are traced but have no code.
  const Direction& direction = kDirections[Third_Of(*down_)][Third_Of(*across_)];
  if (!direction.trace.empty()) Trace(LogDetailFlags::Windows, "{}", direction.trace);
  return direction.code;
}

}  // namespace kiv
