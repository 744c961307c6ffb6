#include <cstdlib>

#include "platform/command_line.h"
#include "platform/end_signals.h"
#include "qzcalc/app.h"

int main(int argc, char** argv) {
  kiv::Catch_End_Signals();
  const int status =
      kiv::qzcalc::Run_Calc_Bridge(kiv::Join_Command_Line(kiv::Program_Arguments(argc, argv)));
  // The UNO run-time's threads still serve the connection, and would not survive the destructors.
  std::quick_exit(kiv::Exit_Status_After_Signal(status));
}
