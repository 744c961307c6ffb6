/*
 * Describes disks in LOW_DISK settings, which the library in low_disk.cpp reads. Settings turns a
 * description into environment entries that also preload the library, and With_Roomy_Disk merges
 * such entries into a list that a test already has.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "support/low_disk/low_disk.h"

namespace kiv::test {
namespace {

constexpr uint64_t kReserve = kLowDiskSize / 10;
constexpr uint64_t kRoomyDiskSize = uint64_t{64} << 30;

// Counts regular files and skips links, as the library's own count does, so that the two cancel
// out. A file that vanishes during the walk is left out, and an error of the walk itself ends it
// with the sum so far.
uint64_t Bytes_Under(const fs::path& directory) {
  uint64_t total = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code gone;
    if (entry->is_symlink(gone) || !entry->is_regular_file(gone)) continue;
    const uintmax_t size = entry->file_size(gone);
    if (!gone) total += size;
  }
  return total;
}

std::vector<std::string> Settings(std::string_view disk) {
  // The sanitizer's run-time would refuse to come after the library.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  return {fmt::format("LD_PRELOAD={}", KIV_LOW_DISK_LIBRARY), fmt::format("LOW_DISK={}", disk),
          fmt::format("ASAN_OPTIONS={}{}verify_asan_link_order=0", sanitizer ? sanitizer : "",
                      sanitizer ? ":" : "")};
}

std::string Roomy_Disk_Setting() {
  return fmt::format("{}:{}", kRoomyDiskSize, kRoomyDiskSize / 2);
}

}  // namespace

std::vector<std::string> Disk_With_Room_For(uint64_t bytes, const fs::path& directory) {
  // The library takes off what the directory holds at each query, so its present contents are
  // added here. With 1000 bytes there and `bytes` 5000, the room is 107374182 + 6000; once 5000
  // more are written, the reserve of 107374182 is left.
  const uint64_t room = kReserve + Bytes_Under(directory) + bytes;
  return Settings(fmt::format("{}:{}:{}", kLowDiskSize, room, directory.string()));
}

std::vector<std::string> Nearly_Full_Disk() {
  return Settings(fmt::format("{}:{}", kLowDiskSize, kReserve / 2));
}

std::vector<std::string> Roomy_Disk() { return Settings(Roomy_Disk_Setting()); }

// The library reads LOW_DISK at each query, so the next one already sees this.
void Answer_Here_As_A_Roomy_Disk() { setenv("LOW_DISK", Roomy_Disk_Setting().c_str(), 1); }

std::vector<std::string> With_Roomy_Disk(std::vector<std::string> environment) {
  const auto givesADisk = [](const std::string& setting) {
    return setting.starts_with("LOW_DISK=");
  };
  if (std::ranges::any_of(environment, givesADisk)) return environment;
  // What the settings give already stays, and a library that they preload, such as the failing
  // files, is preloaded with the stand-in.
  for (std::string& setting : Roomy_Disk()) {
    // Keeps the '=', so that a longer name that begins alike does not match.
    const std::string name = setting.substr(0, setting.find('=') + 1);
    const auto given = std::ranges::find_if(
        environment, [&](const std::string& other) { return other.starts_with(name); });
    if (given == environment.end()) {
      environment.push_back(std::move(setting));
    } else if (name == "LD_PRELOAD=") {
      *given += ':' + setting.substr(name.size());
    }
  }
  return environment;
}

}  // namespace kiv::test
