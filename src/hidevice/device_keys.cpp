/*
 * Keeps the table from device codes to keyboard keys, which keypads and game pads share.
 * Input_Assign_Key turns a key's name into its number and fills the table, the decoders read it
 * through Lookup_Device_Key, and Remove_Device_Keys clears one kind of device from it. The keys
 * found go on to Post_Device_Keys, which hands them over as key strokes.
 */
#include "hidevice/device_keys.h"

#include <map>
#include <string>

#include "kiv/toolkit/key_map.h"
#include "kiv/toolkit/keyboard.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr int kMatrixRows = 10;
constexpr int kMatrixColumns = 8;

// "K1" to "K353" are keys that no keyboard has.
constexpr uint16_t kFirstExtraKey = 551;
constexpr int kExtraKeys = 353;
constexpr uint16_t kSeparatorKey = 108;

struct DeviceKeyEntry {
  DeviceKind kind;
  std::optional<uint16_t> key;
  std::optional<uint16_t> shiftedKey;
};

// Keyed by the code alone. The kind in an entry is that of the assignment that made it, and
// decides which removal erases it.
std::map<int, DeviceKeyEntry> assigned;

using KeyNames = std::map<std::string, uint16_t, std::less<>>;

KeyNames Make_Key_Names() {
  KeyNames names = {
      {"IZQUIERDA", VK_LEFT},
      {"ARRIBA", VK_UP},
      {"DERECHA", VK_RIGHT},
      {"ABAJO", VK_DOWN},
      {"MULTIPLY", VK_MULTIPLY},
      {"ADD", VK_ADD},
      {"SEPARATOR", kSeparatorKey},
      {"SUBTRACT", VK_SUBTRACT},
      {"DECIMAL", VK_DECIMAL},
      {"DIVIDE", VK_DIVIDE},
      {"NUMLOCK", VK_NUMLOCK},
      {"SCROLL", VK_SCROLL},
      {"BACKSPACE", VK_BACK},
      {"TAB", VK_TAB},
      {"ENTER", VK_RETURN},
      {"ESC", VK_ESCAPE},
      {"ESCAPE", VK_ESCAPE},
      {"SPACEBAR", VK_SPACE},
      {"PAGEUP", VK_PRIOR},
      {"PAGEDOWN", VK_NEXT},
      {"END", VK_END},
      {"HOME", VK_HOME},
      {"INS", VK_INSERT},
      {"DEL", VK_DELETE},
      {"GPSHIFT", kGamePadShiftKey},
  };
  // Names a run of keys by number: "K1" is 551 and "K353" is 551 + 352 = 903.
  const auto addSeries = [&](const std::string& prefix, int first, int count, int firstKey) {
    for (int i = 0; i < count; ++i) names[prefix + std::to_string(first + i)] = firstKey + i;
  };
  addSeries("K", 1, kExtraKeys, kFirstExtraKey);
  addSeries("", 0, 10, '0');
  addSeries("NUMPAD", 0, 10, VK_NUMPAD0);
  addSeries("F", 1, 24, VK_F1);
  for (char letter = 'A'; letter <= 'Z'; ++letter) names[{letter}] = letter;
  return names;
}

}  // namespace

bool Input_Assign_Key(int code, std::string_view keyName, DeviceKind kind, bool shifted) {
  static const KeyNames names = Make_Key_Names();
  const auto named = names.find(keyName);
  if (named == names.end()) return false;

  // An existing entry is left as it is, so the plain and the shifted key of a code can be assigned
  // in either order. An unknown name has returned before this and leaves no empty entry behind.
  DeviceKeyEntry& entry = assigned.try_emplace(code, DeviceKeyEntry{kind}).first->second;
  std::optional<uint16_t>& slot = shifted ? entry.shiftedKey : entry.key;
  if (slot) {
    Log_Error_Value("Codigo hardware de tecla ya ha sido asignado", static_cast<uint16_t>(code));
    return false;
  }
  slot = named->second;
  return true;
}

void Remove_Device_Keys(DeviceKind kind) {
  std::erase_if(assigned, [kind](const auto& entry) { return entry.second.kind == kind; });
}

std::optional<uint16_t> Lookup_Device_Key(int code, bool shifted) {
  const auto found = assigned.find(code);
  if (found == assigned.end()) return std::nullopt;
  // A code without a shifted key gives nothing when shifted; it does not fall back to the plain
  // one.
  return shifted ? found->second.shiftedKey : found->second.key;
}

std::optional<int> Keypad_Matrix_Code(int row, int column) {
  if (row < 1 || row > kMatrixRows || column < 1 || column > kMatrixColumns) return std::nullopt;
  constexpr int kFirstCode = 0x30;
  constexpr int kCodesPerColumn = 16;
  // Row 3 of column 2 is 48 + 16 + 2 = 66. Columns lie 16 codes apart and have 10 rows, so no two
  // places share a code.
  return kFirstCode + kCodesPerColumn * (column - 1) + (row - 1);
}

void Post_Device_Keys(const DeviceKeys& keys) {
  for (const uint16_t key : keys) {
    KeyStroke stroke = Stroke_For_Key(key);
    stroke.source = KeySource::Device;
    Post_Key(stroke);
  }
}

void Log_Device_Read_Error(int error) {
  Log_Error_Value("Error de comunicaciones con dispositivo USB-HID", static_cast<uint16_t>(error));
}

}  // namespace kiv
