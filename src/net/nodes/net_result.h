// What the network's operations answer.
#pragma once

#include <cstdint>

#include "qz/base/runtime_error.h"

namespace kiv {

// Programs see these numbers through QNET_ERROR.
enum class NetResult : int16_t {
  Ok = 0,
  NoNodeLink = -2,
  NotConnected = -36,
  ConnectFailed = -37,
  StartFailed = -38,
  NoPacket = -39,
  ThreadFailed = -40,
};

// A failure is also kept as the last one. Any thread may call these.
RuntimeError NET_Error_To_Runtime_Error(NetResult result);
int16_t Last_Net_Error();
void Set_Last_Net_Error(int16_t value);

}  // namespace kiv
