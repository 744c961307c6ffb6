#include "qz/base/time_offsets.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <utility>

#include "qz/base/clock.h"
#include "qz/base/local_time.h"

namespace kiv {
namespace {

struct {
  std::mutex mutex;
  bool showLocalTime = false;
  std::int32_t dsOffset = 0;
  std::int64_t referenceInstant = 0;
  std::int32_t localOffsetThen = 0;
} offsets;

bool Is_Near_Reference(std::int64_t instant) {
  return std::abs(instant - offsets.referenceInstant) <= kSecondsPerDay;
}

void Set_Reference(std::int64_t instant) {
  offsets.referenceInstant = instant;
  offsets.localOffsetThen = Local_Utc_Offset(instant);
}

}  // namespace

std::int32_t Local_Utc_Offset(std::int64_t instant) {
  return static_cast<std::int32_t>(Local_Time_Parts(instant).tm_gmtoff);
}

void Init_Time_Offsets() {
  tzset();
  const std::int64_t now = Clock_Time_Seconds();
  const std::lock_guard lock(offsets.mutex);
  Set_Reference(now);
  offsets.dsOffset = offsets.localOffsetThen;
}

void Set_DS_Offset(std::int64_t instant, std::int32_t offset) {
  const std::lock_guard lock(offsets.mutex);
  offsets.dsOffset = offset;
  if (!Is_Near_Reference(instant)) Set_Reference(instant);
}

std::int32_t DS_Utc_Offset() {
  const std::lock_guard lock(offsets.mutex);
  return offsets.dsOffset;
}

std::int32_t DS_Local_Difference(std::int64_t instant) {
  const std::lock_guard lock(offsets.mutex);
  if (!offsets.showLocalTime) return 0;
  const std::int32_t local =
      Is_Near_Reference(instant) ? offsets.localOffsetThen : Local_Utc_Offset(instant);
  return local - offsets.dsOffset;
}

bool Set_Show_Local_Time(bool show) {
  const std::lock_guard lock(offsets.mutex);
  return std::exchange(offsets.showLocalTime, show);
}

}  // namespace kiv
