// Who else holds a pair, where its locks cannot tell (platform/holder_mark.h).
#pragma once

#include <filesystem>
#include <optional>

#include "db/isam/code.h"
#include "platform/holder_mark.h"

namespace kiv::isam {

// Leaves this process's mark beside the data file, in `mark`, before the file is read: a reader
// that cannot see a writer's locks would take its journal for one left by a crash, and roll it
// back under it. LocksDoNotCross, with a line in the log, when another program holds the file
// through a share whose locks do not reach this one.
Code Hold_Data_File(const std::filesystem::path& data, std::optional<HolderMark>& mark);

}  // namespace kiv::isam
