#include "qz/builtins/system_info/machine_sections.h"

#include <dlfcn.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pwd.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <limits>

#include "platform/code_page.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "qz/base/clock.h"
#include "qz/base/number_text.h"
#include "qz/base/text.h"
#include "qz/builtins/system_info/kernel_files.h"

namespace kiv {
namespace {

constexpr size_t kLongestList = 4000;
// What 47 bits can address, less the last page.
constexpr uint64_t kHighestAddress = 0x7FFF'FFFF'EFFF;
constexpr int64_t kUsualLowestAddress = 0x10000;

constexpr std::pair<std::string_view, std::string_view> kLanguages[] = {
    {"de", "German"},  {"en", "English"},    {"es", "Spanish"}, {"fr", "French"},
    {"it", "Italian"}, {"pt", "Portuguese"}, {"C", "English"},  {"POSIX", "English"},
};

// By how the kernel's name for the machine begins.
constexpr std::pair<std::string_view, std::string_view> kArchitectures[] = {
    {"x86_64", "x64 (AMD or Intel)"},       {"aarch64", "ARM64"}, {"arm", "ARM"},
    {"ia64", "Intel Itanium-based (IA64)"}, {"i", "Intel (x86)"},
};

std::string Language_Name(std::string_view locale) {
  const std::string_view code = Copy_Until_In_Set(locale, "_.@");
  for (const auto& [known, name] : kLanguages) {
    if (code == known) return std::string(name);
  }
  return fmt::format("Code language = {}", code);
}

std::string_view Architecture_Name(std::string_view machine) {
  for (const auto& [start, name] : kArchitectures) {
    if (machine.starts_with(start)) return name;
  }
  return "Unknown";
}

// From a file of NAME="value" lines.
std::optional<std::string> Assigned_Value(const fs::path& file, std::string_view name) {
  for (const Words& line : Read_Word_Lines(file, "=\"")) {
    if (line.front() != name) continue;
    return From_Utf8(fmt::format("{}", fmt::join(line.begin() + 1, line.end(), " ")));
  }
  return std::nullopt;
}

void Add_Languages(SysInfoTable& table) {
  const std::string system = Assigned_Value("/etc/default/locale", "LANG").value_or("C");
  std::string user = system;
  for (const char* variable : {"LANG", "LC_MESSAGES", "LC_ALL"}) {
    if (const auto value = environment::Get(variable); value && !value->empty()) user = *value;
  }
  table.AddText("si_language_system", Language_Name(system));
  table.AddText("si_language_current_user", Language_Name(user));
}

int32_t Processor_Mask() {
  cpu_set_t allowed{};
  sched_getaffinity(0, sizeof allowed, &allowed);
  uint32_t mask = 0;
  for (int processor = 0; processor < std::numeric_limits<uint32_t>::digits; ++processor) {
    if (CPU_ISSET(processor, &allowed)) mask |= 1U << processor;
  }
  return static_cast<int32_t>(mask);
}

int64_t Lowest_Address() {
  const auto lines = Read_Word_Lines("/proc/sys/vm/mmap_min_addr");
  return lines.empty() ? kUsualLowestAddress
                       : Number_At(lines.front(), 0).value_or(kUsualLowestAddress);
}

// Where the system's own shared libraries lie, which is what programs look for there; found from
// the C library that this process runs on. Linux has no second directory of the system as a whole,
// so "si_windows_dir" is never given.
std::optional<std::string> System_Directory() {
  Dl_info library{};
  if (dladdr(reinterpret_cast<const void*>(&getpid), &library) == 0 || library.dli_fname == nullptr)
    return std::nullopt;
  std::error_code error;
  const fs::path file = fs::canonical(library.dli_fname, error);
  if (error || !file.has_parent_path()) return std::nullopt;
  return From_Utf8(file.parent_path().string());
}

void Add_Running_Programs(SysInfoTable& table) {
  std::vector<std::string> programs;
  size_t length = 0;
  std::error_code error;
  for (fs::directory_iterator entry("/proc", error), end; entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename();
    const auto executable = Is_Digit_String(name) ? Executable_Of(std::stoi(name)) : std::nullopt;
    if (!executable) continue;
    std::string path = Program_Path(*executable);
    if (std::ranges::count(programs, path) > 0) continue;
    length += path.size() + 1;
    if (length >= kLongestList) break;
    programs.push_back(std::move(path));
  }
  table.AddText("mem_num_exe_app_running_now", std::to_string(programs.size()));
  table.AddText("mem_exe_process_running_now", fmt::format("{}", fmt::join(programs, ";")));
}

}  // namespace

Collected SysInfo_System(SysInfoTable& table) {
  utsname kernel{};
  uname(&kernel);
  table.AddText("si_computer_name", From_Utf8(Copy_Until_Char(kernel.nodename, '.')));
  if (const passwd* user = getpwuid(geteuid()))
    table.AddText("si_user_name", From_Utf8(user->pw_name));
  Add_Languages(table);

  table.AddNumber("si_num_processors", static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN)));
  table.AddNumber("si_processor_mask", Processor_Mask());
  table.AddText("si_processor_architecture", Architecture_Name(kernel.machine));
  table.AddNumber("si_page_size", getpagesize());
  table.AddText("si_min_application_address", fmt::format("{:x}", Lowest_Address()));
  table.AddText("si_max_application_address", fmt::format("{:x}", kHighestAddress));
  table.AddText("si_slow_processors", "The computer not has a slow processor");
  if (const auto directory = System_Directory()) table.AddText("si_system_dir", *directory);

  const auto distribution = Assigned_Value("/etc/os-release", "PRETTY_NAME");
  if (!distribution) Trace_Missing_Value("si", "Error to get Windows version.");
  table.AddText("si_operate_system_version", distribution.value_or("unknown"));
  table.AddText("si_service_pack_version", "");
  table.AddText("si_operate_system_number", kernel.release);
  return distribution ? Collected::Whole : Collected::Partly;
}

Collected SysInfo_Memory(SysInfoTable& table) {
  const auto machine = Read_Word_Lines("/proc/meminfo");
  const int64_t total = Number_Named(machine, "MemTotal").value_or(0);
  if (total == 0) {
    Trace_Missing_Value("mem",
                        "Error to get information about the system's current usage of both "
                        "physical and virtual memory.");
    return Collected::Partly;
  }
  const auto add = [&](std::string_view name, int64_t kibibytes) {
    table.AddText(name, std::to_string(kibibytes));
  };
  // To programs the paging file is all the memory that can be had, the physical part included.
  const int64_t free = Number_Named(machine, "MemAvailable").value_or(0);
  const int64_t pagingTotal = total + Number_Named(machine, "SwapTotal").value_or(0);
  const int64_t pagingFree = free + Number_Named(machine, "SwapFree").value_or(0);
  table.AddText("mem_percentage_physical_mem_in_use",
                fmt::format("{}.0", 100 * (total - free) / total));
  add("mem_total_physical_mem", total);
  add("mem_free_physical_mem", free);
  add("mem_total_paging_file", pagingTotal);
  add("mem_free_paging_file", pagingFree);
  add("mem_free_extended_mem", 0);
  add("mem_virtual_mem_currently_used", pagingTotal - pagingFree);
  add("mem_memory_currently_used", total - free);

  const auto process = Read_Word_Lines("/proc/self/status");
  constexpr int64_t kAddressSpace = kHighestAddress / 1024;
  add("mem_total_virtual_mem", kAddressSpace);
  add("mem_free_virtual_mem", kAddressSpace - Number_Named(process, "VmSize").value_or(0));
  const auto resident = Number_Named(process, "VmRSS");
  if (!resident) {
    Trace_Missing_Value(
        "mem", "Error to retrieve information about the memory usage of the specified process.");
    return Collected::Whole;
  }
  add("mem_physical_memory_current_process", *resident);
  add("mem_physical_memory_peak_current_process",
      Number_Named(process, "VmHWM").value_or(*resident));
  Add_Running_Programs(table);
  return Collected::Whole;
}

Collected SysInfo_Environment(SysInfoTable& table) {
  std::string list;
  for (const auto& [name, value] : environment::All()) {
    const std::string entry = fmt::format("{}={};", name, value);
    if (list.size() + entry.size() > kLongestList) break;
    list += entry;
  }
  table.AddText("ev_environment_variables", list);
  return Collected::Whole;
}

Collected SysInfo_DateTime(SysInfoTable& table) {
  tzset();
  const auto secondsWest = static_cast<int32_t>(timezone);
  table.AddNumber("dt_gtm_in_seconds", secondsWest);
  table.AddNumber("dt_gtm_hour", secondsWest / kSecondsPerHour);
  table.AddNumber("dt_daylight_in_hours", daylight);
  table.AddText("dt_cur_time_zone_name", tzname[0]);
  table.AddText("dt_daylight_standard_zone_name", tzname[1]);
  return Collected::Whole;
}

// That browser does not exist for this system.
Collected SysInfo_Browser_Version(SysInfoTable&) {
  Trace_Missing_Value("ie", "Error to get the Internet Explorer version.");
  return Collected::Whole;
}

}  // namespace kiv
