#include "net/transport/link_clocks.h"

#include <algorithm>
#include <utility>

namespace kiv {

LinkTimeouts LinkTimeouts::FromSeconds(int seconds) {
  // Nothing is shorter than a second, or a small value would flood the link with keep-alives.
  const auto whole = [](int64_t count) {
    return std::chrono::seconds(std::max<int64_t>(count, 1));
  };
  const auto patience = whole(int64_t{seconds} * 6 / 10);
  return {.sendExtension = whole(seconds),
          .send = patience,
          .keepAlive = whole(seconds / 4),
          .receive = patience};
}

bool LinkDeadline::Renew(LinkTime until) {
  until_ = until;
  return std::exchange(warned_, false);
}

LinkDeadline::Verdict LinkDeadline::Check(LinkTime now, std::chrono::milliseconds extension) {
  if (now <= until_) return Verdict::InTime;
  if (warned_) return Verdict::Expired;
  warned_ = true;
  until_ = now + extension;
  return Verdict::Warn;
}

}  // namespace kiv
