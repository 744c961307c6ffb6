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

// The disk seems half free, whatever the rest of the machine writes meanwhile: for programs that
// must write large files, such as crash dumps, on a real disk that others may bring near its tenth.
std::vector<std::string> Roomy_Disk();

// For a process that links the stand-in itself: its own queries see the disk of `Roomy_Disk()`,
// unless it is given a disk of its own later.
void Answer_Here_As_A_Roomy_Disk();

// These settings, with those of `Roomy_Disk()` added unless they give a disk of their own. A
// library that they preload is preloaded with it.
std::vector<std::string> With_Roomy_Disk(std::vector<std::string> environment);

}  // namespace kiv::test
