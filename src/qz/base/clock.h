// The program clock: a steady counter anchored once to the system clock, plus the offset that the
// network's time exchange sets. It ignores changes of the system clock until Clock_Reset. Any
// thread may read it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace kiv {

inline constexpr std::uint32_t kMillisPerSecond = 1000;
inline constexpr std::uint32_t kMicrosPerMilli = 1000;

// 64 bits wide, so that a count of days times one of them cannot overflow.
inline constexpr std::int64_t kSecondsPerMinute = 60;
inline constexpr std::int64_t kMinutesPerHour = 60;
inline constexpr std::int64_t kSecondsPerHour = kSecondsPerMinute * kMinutesPerHour;
inline constexpr std::int64_t kHoursPerDay = 24;
inline constexpr std::int64_t kSecondsPerDay = kHoursPerDay * kSecondsPerHour;

struct ClockMillis {
  std::uint32_t seconds = 0;  // since 1970
  std::uint32_t millis = 0;   // 0..999

  std::int64_t Total() const { return std::int64_t{seconds} * kMillisPerSecond + millis; }
};

struct ClockMicros {
  std::uint32_t seconds = 0;
  std::uint32_t micros = 0;  // 0..999999

  std::int64_t Total() const {
    return std::int64_t{seconds} * kMillisPerSecond * kMicrosPerMilli + micros;
  }
};

std::uint32_t Clock_Time_Seconds();
ClockMillis Clock_Time_Millis();
ClockMicros Clock_Time_Micros();
ClockMillis Clock_Time_Millis_Raw();  // without the offset

// The bare counter, for measuring: its seconds count from an arbitrary moment.
ClockMicros Clock_Read_Counter();
constexpr std::uint32_t Clock_Units_Per_Second() { return 1'000'000; }

// Microseconds since the second of the first call; wraps every 71 minutes.
std::uint32_t Elapsed_Micros();

// Anchors again at the next reading, then calls the reset callback (the network's socket service).
void Clock_Reset();
void Clock_Set_Reset_Callback(std::function<void()> callback);
bool Clock_Has_Reset_Callback();

// The callback hears of every real change, on the thread that made it.
using ClockOffsetCallback = std::function<void(double changeSeconds, std::int64_t previousMillis)>;
void Clock_Set_Offset(std::int64_t millis);
std::int64_t Clock_Get_Offset();
void Clock_Set_Offset_Callback(ClockOffsetCallback callback);
bool Clock_Has_Offset_Callback();

// These block the calling thread for at least that long. A signal that asks the program to end
// cuts the pauses in seconds short (platform/end_signals.h).
void Sleep_Seconds_Micros(std::uint32_t seconds, std::uint32_t micros);
void Sleep_Current_Thread(std::uint32_t millis);
void Sleep_Seconds(std::uint32_t seconds);

// The machine's clocks. Tests put a ManualClock in their place.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual std::chrono::microseconds Counter() = 0;
  virtual std::chrono::microseconds SystemTime() = 0;              // since 1970
  virtual bool SetSystemTime(std::chrono::microseconds time) = 0;  // false without the right
};

// Null restores the machine's. The source must live until it is replaced.
void Set_Clock_Source(ClockSource* source);

// Sets the machine's clock; the program clock follows after Clock_Reset.
bool Set_System_Clock(std::chrono::microseconds sinceEpoch);
std::chrono::microseconds Get_System_Clock();

}  // namespace kiv
