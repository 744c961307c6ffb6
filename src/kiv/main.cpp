// kiv NAME [SETTING=VALUE]...: runs the compiled application NAME.
#include <iostream>

#include "hidevice/install.h"
#include "kiv/forms/crash_filter.h"
#include "kiv/subsystems.h"
#include "platform/command_line.h"
#include "platform/end_signals.h"
#include "qz/base/fatal.h"
#include "qz/interpreter/lifecycle.h"
#include "solver/output_lines.h"

int main(int argc, char** argv) {
  if (kiv::Show_Crash_Notice()) return 0;
  kiv::Catch_End_Signals();
  kiv::Install_Crash_Exception_Filter();
  kiv::Exit_When_Out_Of_Memory();
  const kiv::kiv_streambuf solverOutput(std::cout);
  kiv::Install_Subsystems();
  kiv::Install_Input_Devices();
  return kiv::Run_Application(kiv::Program_Arguments(argc, argv));
}
