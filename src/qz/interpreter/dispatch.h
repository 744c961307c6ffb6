// The dispatcher, as the run loop sees it.
#pragma once

#include "qz/interpreter/frames.h"
#include "qz/interpreter/statement.h"

namespace kiv {

// Runs the frame's next statement. The frame moves on to the statement after it first, so a
// handler only has to act for a jump.
StatementResult Execute_Statement(ProcFrame& frame);

// Pops the top frame, and ends the run when it started it.
void Return_From_Procedure();

}  // namespace kiv
