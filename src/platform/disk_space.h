// How full a disk is, and the tenth of it that unpacking and crash dumps leave free, so that the
// files that already live on it can go on growing.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/paths.h"

namespace kiv {

struct DiskSpace {
  uint64_t total = 0;
  uint64_t available = 0;  // to this user

  // Whether `bytes` more leave at least a tenth of the disk free.
  bool Leaves_Reserve_After(uint64_t bytes) const;
  // What may still be written before the reserve is reached; 0 once it is.
  uint64_t Above_Reserve() const;
};

// Of the disk that holds this native path. Nothing when it cannot be told. Allocates nothing, so
// that a crash handler may ask.
std::optional<DiskSpace> Disk_Space_Of(const char* path);

// An empty path stands for the current directory. True when the disk cannot be asked: the write
// itself will then tell.
bool Leaves_Disk_Reserve(const fs::path& path, uint64_t bytes);

}  // namespace kiv
