// The matrix keypad on a serial port. GUI thread only.
#pragma once

#include <string_view>

namespace kiv {

// The port is "COMn" or a device's path. A failure is shown, and erases the keypad's keys.
void Start_Serial_Keypad(std::string_view port);
void Stop_Serial_Keypad();

}  // namespace kiv
