// The built-in function through which programs give commands to the solver.
#pragma once

#include "qz/interpreter/statement.h"

namespace kiv {

StatementResult Builtin_QSOLVER(Statement& call);

}  // namespace kiv
