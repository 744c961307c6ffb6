// The launcher's side of the notes that make a move one step (see qz/base/updates/move_journal.h).
#pragma once

#include "qz/base/updates/move_journal.h"
#include "runkiv/launcher_lock.h"
#include "runkiv/run_kiv.h"

namespace kiv::runkiv {

// Notes whose lines go to the launcher's log.
MoveJournal Launcher_Journal(const CRunKiv& run);

// At start, before anything else touches the installation: an update or a rollback that a killed
// launcher, or the main program's killed updater, left half moved, or that could not all be put
// back, is put back, and the user is told of a rollback that was. False when some of it still
// cannot be; the user is told that the application does not start. Both are told through
// `installation`, which holds the boxes back until it is let go.
bool Put_Back_Interrupted_Update(const CRunKiv& run, LauncherLock& installation);

}  // namespace kiv::runkiv
