#include "kiv/subsystems.h"

#include "db/memory/memory_storage.h"
#include "kiv/forms/install.h"
#include "mfix/fix_gateway.h"
#include "qz/interpreter/record_files.h"
#include "qz/builtins/builtins.h"
#include "qz/interpreter/statements/core_statements.h"
#include "solver/solver.h"

namespace kiv {

void Install_Subsystems() {
  Install_Core_Statements();
  Install_Record_Files();
  Install_Memory_Files();
  Install_Builtins();
  Install_Forms();
  Install_Fix_Gateway();
  Install_Solver();
}

}  // namespace kiv
