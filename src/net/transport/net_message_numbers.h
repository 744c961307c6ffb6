// Numbers of the messages between programs. A message's body begins with its number in three
// digits; the run-time keeps some numbers for itself, and docs/protocol.md says what each carries.
#pragma once

#include <cstddef>
#include <string_view>

namespace kiv {

inline constexpr size_t kMessageNumberSize = 3;
// The length of a raw record until the program declares message_numbers::kRawRecord.
inline constexpr size_t kDefaultRawRecordLength = 100;

namespace message_numbers {

inline constexpr int kLinkNotice = 0;
inline constexpr int kRouteTrace = 99;
inline constexpr int kClockSync = 869;
inline constexpr int kRawRecord = 880;
inline constexpr int kRawStream = 881;
inline constexpr int kLogText = 883;
inline constexpr int kTransfer = 884;
inline constexpr int kFixText = 885;
inline constexpr int kRemoteFileFailure = 886;
inline constexpr int kRemoteFile = 887;
inline constexpr int kTableEvent = 888;
inline constexpr int kRecordEvent = 889;
inline constexpr int kBrowserPiece = 890;
inline constexpr int kBrowserRequestCopy = 892;
inline constexpr int kBrowserRequest = 899;
inline constexpr int kReportNotice = 997;
inline constexpr int kAgentNotice = 998;
inline constexpr int kUnknownEvent = 999;
// Comes as a body that begins with 'S', so it has no three digits of its own.
inline constexpr int kSignal = 1006;

template <int kNumber>
inline constexpr char kDigits[kMessageNumberSize] = {static_cast<char>('0' + kNumber / 100),
                                                     static_cast<char>('0' + kNumber / 10 % 10),
                                                     static_cast<char>('0' + kNumber % 10)};

}  // namespace message_numbers

// The three digits that begin a body of message `kNumber`.
template <int kNumber>
requires(kNumber >= 0 && kNumber <= 999) constexpr std::string_view Message_Tag() {
  return {message_numbers::kDigits<kNumber>, kMessageNumberSize};
}

}  // namespace kiv
