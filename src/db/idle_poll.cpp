#include "db/idle_poll.h"

#include <cstdint>
#include <cstdlib>

#include "db/record_hooks.h"
#include "qz/base/clock.h"

namespace kiv {
namespace {

constexpr int64_t kSecondsBetweenPasses = 3;

int64_t lastPass = 0;

}  // namespace

void Net_Idle_Poll(bool reset) {
  const int64_t now = Clock_Time_Seconds();
  if (!reset && std::abs(now - lastPass) <= kSecondsBetweenPasses) return;
  lastPass = now;
  if (!reset && Record_Hooks().pumpNetwork) Record_Hooks().pumpNetwork();
}

}  // namespace kiv
