// The machine's ten performance counters, and the statistics kept over their samples.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/paths.h"

namespace kiv {

enum PerfCounter : size_t {
  kCpuPercent,
  kAvailableMiB,
  kCommittedBytes,
  kCommittedPercent,
  kPacketsReceived,  // this and the next four are per second
  kPacketsSent,
  kBytesTotal,
  kBytesSent,
  kBytesReceived,
  kBandwidth,  // bits per second
  kPerfCounterCount,
};

// Over the samples since the last Rebase.
struct PerfCounterStats {
  int count = 0;
  double valueSum = 0;
  double minimum = 0;  // these three are taken over the window of each sample
  double maximum = 0;
  double meanSum = 0;

  void Add_Sample(double value, double windowMinimum, double windowMaximum, double windowMean);
  void Rebase() { count = 0; }
  double Value() const { return count > 0 ? valueSum / count : valueSum; }
  double Mean() const { return count > 0 ? meanSum / count : meanSum; }
};

using PerfStatistics = std::array<PerfCounterStats, kPerfCounterCount>;

class PerfMonitor {
 public:
  static constexpr size_t kWindow = 20;

  // The kernel's files are looked for under `root`.
  explicit PerfMonitor(fs::path root = "/") : root_(std::move(root)) {}

  // Samples every counter that can be read; a rate needs two rounds. False when none could be.
  bool Collect(std::chrono::duration<double> now);

  // The statistics, which then begin anew.
  PerfStatistics TakeStatistics();

 private:
  // What the kernel has counted since it started.
  using Totals = std::array<double, kPerfCounterCount>;
  struct ProcessorTicks {
    int64_t all = 0;
    int64_t idle = 0;
  };

  bool SampleProcessor();
  bool SampleMemory();
  bool SampleNetwork(double seconds);
  void Record(PerfCounter counter, double value);

  fs::path root_;
  std::chrono::duration<double> lastRound_{};
  std::optional<ProcessorTicks> lastTicks_;
  std::optional<Totals> lastTraffic_;
  std::array<std::deque<double>, kPerfCounterCount> windows_;
  PerfStatistics statistics_;
};

}  // namespace kiv
