// From the bytes that a device sends to the keys that they stand for.
#pragma once

#include <linux/input.h>

#include <optional>
#include <set>
#include <string_view>

#include "hidevice/device_keys.h"

namespace kiv {

// A keypad sends a key's code when it goes down, and 0xF0 and the code when it comes up.
class KeypadDecoder {
 public:
  // A code without a key drops those that follow it.
  DeviceKeys Decode_Device_Codes(std::string_view codes);

  // A USB report: its id unless the device has none, the number of codes, and the codes.
  DeviceKeys DecodeReport(std::string_view report);

 private:
  bool keyComesUp_ = false;
};

// A game pad's events tell what changed, and then that its state is complete.
class GamePadDecoder {
 public:
  // An axis that is not described is ignored.
  void DescribeAxis(int axis, const input_absinfo& range);

  // Each complete state gives the keys of all that is held. Bytes short of an event are dropped.
  DeviceKeys Decode(std::string_view events);

 private:
  void AddHeldKeys(DeviceKeys& keys) const;
  std::optional<int> DirectionCode() const;

  std::set<int> buttons_;  // from 1
  std::optional<input_absinfo> across_;
  std::optional<input_absinfo> down_;
};

}  // namespace kiv
