/*
 * Makes QSOLVER known to the interpreter and ties it to the shut-down sequence, while a command
 * that reaches QSolver_Command ends in a log entry and an error code.
 */
#include "solver/solver.h"

#include "qz/base/language.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/statement_table.h"
#include "solver/solver_builtin.h"

namespace kiv {

void Install_Solver() {
  Register_Builtins({{BuiltinFunctionCode::Qsolver, "QSOLVER", Builtin_QSOLVER}});
  On_Shutdown(ShutdownStep::BeforeWindowsClose, [] { QSolver_Process_Option("end"); });
}

RuntimeError QSolver_Command(const QSolverRequest& request) {
  const std::string notice =
      Localized({"Error: QSOLVER no está disponible: ", "Error: QSOLVER is not available: ",
                 "Erro: QSOLVER não está disponível: "});
  // The log names the command but not its attributes.
  Log_Error_Value(notice + request.command, 1);
  return RuntimeError::LibraryFunctionNotFound;
}

}  // namespace kiv
