/*
 * Asks statvfs for a disk's size and the space open to this user, and weighs a planned write
 * against the share kept free.
 */
#include "platform/disk_space.h"

#include <sys/statvfs.h>

namespace kiv {
namespace {

constexpr uint64_t kReserveShare = 10;  // a tenth

}  // namespace

bool DiskSpace::Leaves_Reserve_After(uint64_t bytes) const { return bytes <= Above_Reserve(); }

uint64_t DiskSpace::Above_Reserve() const {
  const uint64_t reserve = total / kReserveShare;
  // Compared first because the unsigned subtraction would wrap: of 1000 bytes with 150 available,
  // 50 remain; with 80, none.
  return available > reserve ? available - reserve : 0;
}

std::optional<DiskSpace> Disk_Space_Of(const char* path) {
  struct statvfs disk {};
  if (statvfs(path, &disk) != 0) return std::nullopt;
  return DiskSpace{.total = disk.f_blocks * disk.f_frsize,
                   .available = disk.f_bavail * disk.f_frsize};
}

bool Leaves_Disk_Reserve(const fs::path& path, uint64_t bytes) {
  const auto disk = Disk_Space_Of(path.empty() ? "." : path.c_str());
  return !disk || disk->Leaves_Reserve_After(bytes);
}

}  // namespace kiv
