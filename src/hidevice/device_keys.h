// Which key of the keyboard each code of a keypad or game pad stands for. GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kiv {

enum class DeviceKind { GamePad = 1, Keypad = 2 };

// While a game pad's button that stands for this key is held, the others give their shifted keys.
inline constexpr uint16_t kGamePadShiftKey = 146;

using DeviceKeys = std::vector<uint16_t>;

// False for an unknown name, and when the code has such a key already.
bool Input_Assign_Key(int code, std::string_view keyName, DeviceKind kind, bool shifted);
void Remove_Device_Keys(DeviceKind kind);
std::optional<uint16_t> Lookup_Device_Key(int code, bool shifted);

// Rows go from 1 to 10 and columns from 1 to 8.
std::optional<int> Keypad_Matrix_Code(int row, int column);

// They reach the window that has the focus, marked as a device's.
void Post_Device_Keys(const DeviceKeys& keys);

void Log_Device_Read_Error(int error);

}  // namespace kiv
