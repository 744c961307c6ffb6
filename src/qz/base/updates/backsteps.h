// Backsteps: what the last twenty updates replaced, kept so that they can be undone. Generation 1,
// the newest, is versions\backstep\backstep1 under the base directory, laid out as that is.
#pragma once

#include <string>
#include <string_view>

#include "platform/win_error.h"

namespace kiv {

class MoveJournal;

inline constexpr int kBackstepGenerations = 20;

// In a generation: the files that the update created, one full path on each line; and the update's
// name, which holds "VERSION" when the generation is the first step of a whole version.
inline constexpr std::string_view kBackstepNewFiles = "bsnews";
inline constexpr std::string_view kBackstepType = "bstype";

std::string Backstep_Root(std::string_view baseDirectory);
std::string Backstep_Path(std::string_view baseDirectory, int generation);

// Makes room for a new generation 1. The oldest is lost. The new names are on the disk when it
// returns without an error; a generation that cannot move up is one, and generation 1 may then
// still be there.
WinError Rotate_Backsteps(std::string_view baseDirectory);
// The same as a step of the journal's move, which also makes the new generation 1: put back, the
// generations take their numbers again, and the new one goes with what was kept in it.
WinError Rotate_Backsteps(std::string_view baseDirectory, MoveJournal& journal);

// What of a generation could not be written, and why.
struct BackstepSaving {
  WinError error = WinError::None;
  std::string file;    // of the generation
  std::string reason;  // in English, for the log
};

// Before an update replaces or creates the file: keeps it in generation 1, or lists it there as
// new. Where that fails the file must not be replaced or created, or a rollback of the step would
// leave it as the update made it.
BackstepSaving Save_Backstep_Copy(std::string_view baseDirectory, std::string_view target);

}  // namespace kiv
