// Runs a program as if its disk were nearly full (see low_disk.cpp). Each gives "NAME=value"
// settings for test::RunOptions::environment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace kiv::test {

inline constexpr uint64_t kLowDiskSize = uint64_t{1} << 30;

// `bytes` more may be written under `directory` before only a tenth of the disk is free.
std::vector<std::string> Disk_With_Room_For(uint64_t bytes, const fs::path& directory);

// Less than a tenth of the disk is free.
std::vector<std::string> Nearly_Full_Disk();

}  // namespace kiv::test
