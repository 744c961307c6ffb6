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

// Ok while this process's `mark` still lies beside the data file, or when it could leave none;
// LocksDoNotCross once somebody has removed it, since another machine may then be changing the
// file. The first such answer, when `told` is still false, writes a line in the log.
Code Check_Still_Held(const std::filesystem::path& data, const std::optional<HolderMark>& mark,
                      bool& told);

}  // namespace kiv::isam
