#include "qz/interpreter/statements/core_statements.h"

#include "qz/interpreter/program_loading.h"

namespace kiv {

void Install_Core_Statements() {
  // Start-up does it again; this way nothing that runs before it finds the log unconnected.
  Connect_Lower_Layers();
  Install_Arithmetic_Statements();
  Install_Logic_Statements();
  Install_Flow_Statements();
  Install_Array_Statements();
  Install_Occurrence_Statements();
  Install_Event_Statements();
  Install_System_Statements();
  Install_Marking_Statements();
}

}  // namespace kiv
