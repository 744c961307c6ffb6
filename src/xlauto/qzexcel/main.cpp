#include "platform/command_line.h"
#include "platform/end_signals.h"
#include "xlauto/bridge/bridge_support.h"
#include "xlauto/qzexcel/app.h"
#include "xlauto/qzexcel/crash_filter.h"
#include "xlauto/qzexcel/log.h"

// Nobody reads the exit code: it is 0, or 128 plus the signal that asked it to end.
int main(int argc, char** argv) {
  using namespace kiv::xlauto;
  kiv::Catch_End_Signals();
  if (argc == 3 && argv[1] == kShowReportOption) {
    Show_Error_Box("Error", argv[2]);
    return 0;
  }
  try {
    Run_Excel_Bridge(kiv::Join_Command_Line(kiv::Program_Arguments(argc, argv)));
  } catch (const std::exception& failure) {
    Show_Bridge_Error(failure.what());
  }
  Log_Close();
  return kiv::Exit_Status_After_Signal(0);
}
