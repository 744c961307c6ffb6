// Undoing updates from the backstep generations, behind a code that support staff give out.
#pragma once

#include <ctime>
#include <string>

#include "runkiv/launcher_lock.h"
#include "runkiv/run_kiv.h"

namespace kiv::runkiv {

// Four digits for that local day, from the setting QZ_BACKSTEP_KEY; see docs/operations.md.
std::string Access_Code(std::time_t day);

// Busy: another launcher held the installation too long, and the user has been told.
enum class Rollback { Done, Refused, Failed, NoKey, Busy };

// The code undoes the last step; a "V" in anything typed in the dialog, the whole version. After a
// failure the generations are kept, so that it can be tried again. Without a key of its own an
// installation gives no code at all, and the user is told so. The rollback holds the installation,
// after what an interrupted move left has been put back; the question does not.
Rollback Ask_Backstep(const CRunKiv& run, LauncherLock& installation);

}  // namespace kiv::runkiv
