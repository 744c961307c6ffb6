#include "qz/builtins/system_info/performance_counters.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "qz/builtins/system_info/kernel_files.h"

namespace kiv {
namespace {

// Places in the first line of /proc/stat. Those after the last repeat what the first ones count.
constexpr size_t kIdlePlace = 4;
constexpr size_t kWaitingPlace = 5;
constexpr size_t kLastTicksPlace = 8;

// Places in a line of /proc/net/dev.
constexpr std::pair<PerfCounter, size_t> kTrafficPlaces[] = {
    {kBytesReceived, 1}, {kPacketsReceived, 2}, {kBytesSent, 9}, {kPacketsSent, 10}};

constexpr double kBitsPerMegabit = 1e6;

}  // namespace

void PerfCounterStats::Add_Sample(double value, double windowMinimum, double windowMaximum,
                                  double windowMean) {
  if (count == 0) *this = {.minimum = windowMinimum, .maximum = windowMaximum};
  ++count;
  valueSum += value;
  meanSum += windowMean;
  minimum = std::min(minimum, windowMinimum);
  maximum = std::max(maximum, windowMaximum);
}

bool PerfMonitor::Collect(std::chrono::duration<double> now) {
  const bool processor = SampleProcessor();
  const bool memory = SampleMemory();
  const bool network = SampleNetwork((now - std::exchange(lastRound_, now)).count());
  return processor || memory || network;
}

PerfStatistics PerfMonitor::TakeStatistics() {
  const PerfStatistics taken = statistics_;
  for (PerfCounterStats& counter : statistics_) counter.Rebase();
  return taken;
}

bool PerfMonitor::SampleProcessor() {
  const std::vector<Words> lines = Read_Word_Lines(root_ / "proc/stat");
  if (lines.empty()) return false;
  ProcessorTicks ticks;
  for (size_t place = 1; place <= kLastTicksPlace; ++place) {
    const int64_t counted = Number_At(lines.front(), place).value_or(0);
    ticks.all += counted;
    if (place == kIdlePlace || place == kWaitingPlace) ticks.idle += counted;
  }
  if (const auto last = std::exchange(lastTicks_, ticks); last && ticks.all > last->all) {
    const double idleShare = double(ticks.idle - last->idle) / double(ticks.all - last->all);
    Record(kCpuPercent, 100 * (1 - idleShare));
  }
  return true;
}

bool PerfMonitor::SampleMemory() {
  const std::vector<Words> lines = Read_Word_Lines(root_ / "proc/meminfo");
  const auto kibibytes = [&](std::string_view name) {
    return static_cast<double>(Number_Named(lines, name).value_or(0));
  };
  const double total = kibibytes("MemTotal") + kibibytes("SwapTotal");
  if (total == 0) return false;
  const double used = total - kibibytes("MemAvailable") - kibibytes("SwapFree");
  Record(kAvailableMiB, kibibytes("MemAvailable") / 1024);
  Record(kCommittedBytes, used * 1024);
  Record(kCommittedPercent, 100 * used / total);
  return true;
}

bool PerfMonitor::SampleNetwork(double seconds) {
  const std::vector<Words> lines = Read_Word_Lines(root_ / "proc/net/dev");
  if (lines.empty()) {
    lastTraffic_.reset();
    return false;
  }
  Totals traffic{};
  int64_t megabits = 0;
  for (const Words& adapter : lines) {
    if (adapter.front() == "lo" || !Number_At(adapter, 1)) continue;
    for (const auto& [counter, place] : kTrafficPlaces) {
      traffic[counter] += static_cast<double>(Number_At(adapter, place).value_or(0));
    }
    for (const Words& speed :
         Read_Word_Lines(root_ / "sys/class/net" / adapter.front() / "speed")) {
      megabits += std::max<int64_t>(Number_At(speed, 0).value_or(0), 0);
    }
  }
  traffic[kBytesTotal] = traffic[kBytesSent] + traffic[kBytesReceived];
  if (megabits > 0) Record(kBandwidth, static_cast<double>(megabits) * kBitsPerMegabit);

  const auto last = std::exchange(lastTraffic_, traffic);
  if (!last || seconds <= 0) return true;
  for (PerfCounter rate :
       {kPacketsReceived, kPacketsSent, kBytesTotal, kBytesSent, kBytesReceived}) {
    // A total shrinks when an adapter goes away.
    if (traffic[rate] >= (*last)[rate]) Record(rate, (traffic[rate] - (*last)[rate]) / seconds);
  }
  return true;
}

void PerfMonitor::Record(PerfCounter counter, double value) {
  std::deque<double>& window = windows_[counter];
  window.push_back(value);
  if (window.size() > kWindow) window.pop_front();
  const auto [minimum, maximum] = std::ranges::minmax(window);
  const double mean = std::accumulate(window.begin(), window.end(), 0.0) / double(window.size());
  statistics_[counter].Add_Sample(value, minimum, maximum, mean);
}

}  // namespace kiv
