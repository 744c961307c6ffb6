// What can happen to a link besides packets. Programs and logs see these numbers.
#pragma once

#include <cstdint>

namespace kiv {

// A failed receive is reported by its Windows socket number (10054 ...), which has no name here.
enum class LinkEvent : uint16_t {
  None = 0,
  BadPacket = 2,
  AttemptFailed = 4,
  CannotConnect = 5,
  ConnectFailed = 7,
  NoSuchConnection = 8,
  SendError = 9,
  NotIdentified = 11,
  ReceiveTimedOut = 14,
  ReceiveSlow = 17,
  ReceiveError = 19,
  SendSlow = 30,
  MovingAgain = 31,
  TlsUnavailable = 33,
  BadCertificates = 34,
  ProtocolError = 5000,
  SendOverflow = 5001,
  BadRawPacket = 5002,
  NotSealed = 5003,
  CloseReport = 5010,
  TlsError = 6000,
};

enum class CloseReason {
  Requested = 1,
  OverflowOrShutdown = 2,
  SendTimeout = 4,
  ReceiveTimeout = 5,
  PeerClosed = 6,
  ReceiveError = 7,
  SendError = 8,
  ProtocolError = 9,
};

// An errno value as the event that reports it.
LinkEvent Socket_Error_Event(int error);

}  // namespace kiv
