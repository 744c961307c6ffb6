// The USB keypad and the game pad, which may be plugged and unplugged at any time. GUI thread only.
#pragma once

#include "hidevice/device_keys.h"

namespace kiv {

// Reads the first device of the kind; when there is none, says so and waits for one. Starting one
// that is being read erases its keys.
void Start_Usb_Device(DeviceKind kind);
void Stop_Usb_Device(DeviceKind kind);

}  // namespace kiv
