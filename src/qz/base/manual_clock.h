// While one exists, the program clock moves only when told to, and setting the system's date or
// time touches nothing real. For tests.
#pragma once

#include <atomic>
#include <chrono>

#include "qz/base/clock.h"

namespace kiv {

class ManualClock : public ClockSource {
 public:
  explicit ManualClock(std::int64_t secondsSince1970)
      : systemTime_(std::chrono::seconds(secondsSince1970)) {
    Set_Clock_Source(this);
  }
  ~ManualClock() override { Set_Clock_Source(nullptr); }

  void Advance(std::chrono::microseconds step) {
    counter_ = counter_.load() + step;
    systemTime_ = systemTime_.load() + step;
  }

  std::chrono::microseconds Counter() override { return counter_; }
  std::chrono::microseconds SystemTime() override { return systemTime_; }
  bool SetSystemTime(std::chrono::microseconds time) override {
    systemTime_ = time;
    return true;
  }

 private:
  std::atomic<std::chrono::microseconds> counter_{std::chrono::seconds(1)};
  std::atomic<std::chrono::microseconds> systemTime_;
};

}  // namespace kiv
