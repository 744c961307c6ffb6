// The keep-alive and time-out deadlines of one link. They run on a steady clock, since the program
// clock is moved by peers.
#pragma once

#include <chrono>
#include <optional>

namespace kiv {

using LinkTime = std::chrono::steady_clock::time_point;

inline LinkTime Link_Now() { return std::chrono::steady_clock::now(); }

struct LinkTimeouts {
  std::chrono::milliseconds sendExtension = std::chrono::seconds(26);
  std::chrono::milliseconds send = std::chrono::seconds(11);
  std::chrono::milliseconds keepAlive = std::chrono::seconds(6);
  std::chrono::milliseconds receive = std::chrono::seconds(11);
  std::chrono::milliseconds linger = std::chrono::seconds(8);

  // The set that "EXPIRAR" makes of one value.
  static LinkTimeouts FromSeconds(int seconds);
};

// Passing it once gives a warning and more time; passing it again is the end.
class LinkDeadline {
 public:
  enum class Verdict { InTime, Warn, Expired };

  // True when a warning was out, and is now withdrawn.
  bool Renew(LinkTime until);
  Verdict Check(LinkTime now, std::chrono::milliseconds extension);

 private:
  LinkTime until_;
  bool warned_ = false;
};

}  // namespace kiv
