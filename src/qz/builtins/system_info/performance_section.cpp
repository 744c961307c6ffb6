/*
 * Turns the sampler's statistics into the rows of the "pcm" section. SysInfo_Performance makes
 * sure that the monitor runs, takes what it gathered since the last request and hands it to
 * Add_Counter_Rows, which writes processor, plain counter and network rows in that order. The
 * program's own processor share is worked out here instead, from two clocks remembered between
 * calls. Both sources start afresh with each request, so the figures cover the time between
 * requests.
 */
#include "qz/builtins/system_info/performance_section.h"

#include <fmt/format.h>
#include <unistd.h>

#include <ctime>
#include <utility>

#include "qz/builtins/system_info/performance_monitor.h"
#include "qz/builtins/system_info/system_information.h"

namespace kiv {
namespace {

// Marks a counter shown with one decimal. Zero can serve as the mark because no whole-unit factor
// is zero.
constexpr double kWithADecimal = 0;

struct CounterRows {
  PerfCounter counter;
  // The rows' names; "{}" is nothing for the current value, else "min_", "max_" or "avg_".
  std::string_view pattern;
  double wholeUnits = kWithADecimal;  // how many make one of the counter's
};

// The factors turn bytes and MiB alike into KiB: 4096 committed bytes give "4", and 3 available
// MiB give "3072". Bandwidth has factor 1, which leaves the value as it is but drops the decimals.
constexpr CounterRows kCounterRows[] = {
    {kCommittedBytes, "pcm_{}virtual_mem_currently_used", 1.0 / 1024},
    {kAvailableMiB, "pcm_{}physical_mem_avail", 1024},
    {kCommittedPercent, "pcm_percentage_{}physical_mem_in_use"},
    {kPacketsSent, "pcm_{}packets_sent_sec"},
    {kPacketsReceived, "pcm_{}packets_rec_sec"},
    {kBytesSent, "pcm_{}bytes_sent_sec"},
    {kBytesReceived, "pcm_{}bytes_rec_sec"},
    {kBytesTotal, "pcm_{}bytes_total_sec"},
    {kBandwidth, "pcm_{}bandwidth_in_bps", 1},
};

std::string With_A_Decimal(double value) { return fmt::format("{:.1f}", value); }

void Add_Processor_Rows(SysInfoTable& table, const PerfCounterStats& load) {
  if (load.count == 0) return;
  table.AddText("pcm_percentage_cpu_currently_use", With_A_Decimal(load.Value()));
  table.AddText("pcm_percentage_cpu_currently_min", With_A_Decimal(load.minimum));
  table.AddText("pcm_percentage_cpu_currently_max", With_A_Decimal(load.maximum));
  table.AddText("pcm_percentage_cpu_currently_avg", With_A_Decimal(load.Mean()));
}

// Writes four rows for one counter. With the pattern "pcm_{}bytes_sent_sec" the names are
// "pcm_bytes_sent_sec", "pcm_min_bytes_sent_sec" and so on.
void Add_Rows(SysInfoTable& table, const CounterRows& rows, const PerfCounterStats& counter) {
  const auto add = [&](std::string_view which, double value) {
    // The pattern comes from a table at run time, so fmt cannot check it while compiling and needs
    // fmt::runtime.
    table.AddText(fmt::format(fmt::runtime(rows.pattern), which),
                  rows.wholeUnits == kWithADecimal
                      ? With_A_Decimal(value)
                      : std::to_string(static_cast<int64_t>(value * rows.wholeUnits)));
  };
  add("", counter.Value());
  add("min_", counter.minimum);
  add("max_", counter.maximum);
  add("avg_", counter.Mean());
}

// The counters hold bytes and the bandwidth bits, hence the 8: 1,250,000 bytes a second on a line
// of 100,000,000 bits a second give "10.0".
void Add_Network_Utilization(SysInfoTable& table, const PerfStatistics& statistics) {
  if (statistics[kBandwidth].count == 0) {
    return Trace_Missing_Value("pcm", "Error to get network bandwidth information.");
  }
  const auto add = [&](std::string_view name, PerfCounter bytes) {
    if (statistics[bytes].count == 0) return;
    table.AddText(
        name, With_A_Decimal(100 * 8 * statistics[bytes].Value() / statistics[kBandwidth].Value()));
  };
  add("pcm_percentage_net_utilization_bytes_sent", kBytesSent);
  add("pcm_percentage_net_utilization_bytes_rec", kBytesReceived);
  add("pcm_percentage_net_utilization_bytes_total", kBytesTotal);
}

// Of all the processors together, since the last call.
double Process_Cpu_Percent() {
  struct Sample {
    std::chrono::steady_clock::time_point time = std::chrono::steady_clock::now();
    std::clock_t used = std::clock();
  };
  // Kept between calls without a lock, so this must stay on the interpreter thread.
  static std::optional<Sample> previous;
  const Sample now;
  const auto last = std::exchange(previous, now);
  // The first call has nothing to compare with, and two equal times would divide by zero; both
  // answer 0.
  if (!last || now.time == last->time) return 0;
  const std::chrono::duration<double> passed = now.time - last->time;
  const double busySeconds = static_cast<double>(now.used - last->used) / CLOCKS_PER_SEC;
  // Two busy seconds within ten on four processors give 100 * 2 / 10 / 4 = 5.
  return 100 * busySeconds / passed.count() / static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN));
}

}  // namespace

void Add_Counter_Rows(SysInfoTable& table, const PerfStatistics& statistics) {
  Add_Processor_Rows(table, statistics[kCpuPercent]);
  for (const CounterRows& rows : kCounterRows) {
    if (statistics[rows.counter].count > 0) Add_Rows(table, rows, statistics[rows.counter]);
  }
  Add_Network_Utilization(table, statistics);
}

Collected SysInfo_Performance(SysInfoTable& table) {
  if (!PerfMon_Start()) {
    Trace_Missing_Value("pcm Error",
                        "Initialization of thread serving Performance Counter Monitor was "
                        "unsuccessful.");
    return Collected::Nothing;
  }
  // Taking the statistics also begins the next period, so call it once for each request.
  Add_Counter_Rows(table, PerfMon_Take_Statistics());
  table.AddText("pcm_percentage_cpu_currently_use_by_process",
                With_A_Decimal(Process_Cpu_Percent()));
  return Collected::Whole;
}

}  // namespace kiv
