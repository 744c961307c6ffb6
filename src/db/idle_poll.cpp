/*
 * Two throttles, each comparing a clock with its own last run before it calls out through an
 * optional hook.
 */
#include "db/idle_poll.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "db/record_hooks.h"
#include "qz/base/clock.h"

namespace kiv {
namespace {

constexpr int64_t kSecondsBetweenPasses = 3;

int64_t lastPass = 0;

}  // namespace

void Serve_Windows_While_Waiting() {
  using Clock = std::chrono::steady_clock;
  constexpr auto kBetweenServings = std::chrono::milliseconds(10);
  static Clock::time_point lastServing;
  const auto& serve = Record_Hooks().serveWindowsWhileWaiting;
  if (!serve || Clock::now() - lastServing < kBetweenServings) return;
  serve();
  // Taken after the serving, so a slow one is still followed by the full pause.
  lastServing = Clock::now();
}

void Net_Idle_Poll(bool reset) {
  const int64_t now = Clock_Time_Seconds();
  // A difference of 3 returns, 4 runs; a clock set back by 4 also runs.
  if (!reset && std::abs(now - lastPass) <= kSecondsBetweenPasses) return;
  // Set before the pump, so a call from inside it returns at once.
  lastPass = now;
  if (!reset && Record_Hooks().pumpNetwork) Record_Hooks().pumpNetwork();
}

}  // namespace kiv
