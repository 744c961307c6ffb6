/*
 * Maps a network result to the run-time error for it and keeps the number of the last failure in
 * one atomic shared by all threads.
 */
#include "net/nodes/net_result.h"

#include <atomic>

namespace kiv {
namespace {

std::atomic<int16_t> lastError = 0;

}  // namespace

RuntimeError NET_Error_To_Runtime_Error(NetResult result) {
  if (result == NetResult::Ok) return RuntimeError::None;
  // Ok has returned above, so a success leaves the earlier failure readable. ThreadFailed is kept
  // as -40, though its answer is the general NetworkFailure.
  lastError = static_cast<int16_t>(result);
  switch (result) {
    case NetResult::NoNodeLink: return RuntimeError::NoNodeLink;
    case NetResult::NotConnected: return RuntimeError::NotConnected;
    case NetResult::ConnectFailed: return RuntimeError::ConnectFailed;
    case NetResult::StartFailed: return RuntimeError::NetworkStartFailed;
    case NetResult::NoPacket: return RuntimeError::NoPacketToSend;
    default: return RuntimeError::NetworkFailure;
  }
}

int16_t Last_Net_Error() { return lastError; }

void Set_Last_Net_Error(int16_t value) { lastError = value; }

}  // namespace kiv
