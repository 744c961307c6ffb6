// Damaged files kept aside, byte for byte, for whoever examines or mends them: a copy is made
// before anything that could replace what the damaged file still holds.
#pragma once

#include <string_view>

#include "platform/paths.h"
#include "platform/win_error.h"

namespace kiv {

struct KeptCopy {
  fs::path path;  // also when the copy failed: the name that was tried
  // Also where the copy is there but its folder could not be synced, so that a power cut may lose
  // it: nothing may replace the original yet.
  WinError error = WinError::None;
};

// Beside `original`, as "NAME.damaged-YYYYMMDD-HHMMSS" ("-2", "-3"... added when that is taken),
// synced, under a name that no save writes and never over another file. When a copy of the same
// bytes is kept already, that one is named and no other is made. Of the copies of one file, five
// stay: the first and the four newest.
//
// Whether a new copy makes room by removing older ones. A copy of records that a close could not
// save holds what no other copy does, so none is removed for it.
enum class Pruning { OlderCopies, None };

// `bytes` are what was read of `original`, which may have changed since.
KeptCopy Keep_Damaged_Copy(const fs::path& original, std::string_view bytes,
                           Pruning pruning = Pruning::OlderCopies);
// The bytes of `original` as they are on the disk, read a piece at a time.
KeptCopy Keep_Damaged_Copy(const fs::path& original);

}  // namespace kiv
