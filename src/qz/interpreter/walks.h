// Walks over the records of a file for the user: lists, grids, reports, totals. A walk ends
// quietly only at its end; a read that fails on the way is raised, as the same read alone would be.
// Interpreter thread only.
#pragma once

#include "qz/base/runtime_error.h"

namespace kiv {

// Whether the walk goes on after this read. A failed read that does not only say that no record
// follows is raised first, and ends the walk too.
bool Walk_Goes_On(RuntimeError read);

// The same for a walk inside a statement or a function: the failure ends it, as Require does.
bool Walk_Must_Go_On(RuntimeError read);

}  // namespace kiv
