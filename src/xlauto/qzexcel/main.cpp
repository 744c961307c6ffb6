/*
 * Runs one export and ends, or only shows the usage or an error box. End signals are caught before
 * the export starts, so that one arriving meanwhile can still shape the exit code. An exception
 * from the bridge is shown and traced while the trace is open, and leaves the exit code alone.
 */
#include <cstdio>
#include <string_view>

#include "platform/command_line.h"
#include "platform/end_signals.h"
#include "xlauto/bridge/bridge_support.h"
#include "xlauto/qzexcel/app.h"
#include "xlauto/qzexcel/crash_filter.h"
#include "xlauto/qzexcel/log.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: qzexcel\n"
    "Started by kiv for a spreadsheet export, with the export queue named in XL_NMAP: writes it\n"
    "into an .xlsx workbook, or has qzcalc fill LibreOffice Calc (QZ_USE_CALC). Words after the\n"
    "first blank, ';' or ',' are handed to qzcalc.\n"
    "  -h, --help   show this text\n";

}  // namespace

// Nobody reads the exit code: it is 0, or 128 plus the signal that asked it to end.
int main(int argc, char** argv) {
  using namespace kiv::xlauto;
  const std::vector<std::string> words = kiv::Program_Arguments(argc, argv);
  if (kiv::Asks_For_Help(words)) {
    std::fputs(kUsage.data(), stdout);
    return 0;
  }
  kiv::Catch_End_Signals();
  // The count includes the program's name: the option, then the text to show.
  if (argc == 3 && argv[1] == kShowReportOption) {
    Show_Error_Box("Error", argv[2]);
    return 0;
  }
  try {
    Run_Excel_Bridge(kiv::Join_Command_Line(words));
  } catch (const std::exception& failure) {
    Show_Bridge_Error(failure.what());
  }
  Log_Close();
  return kiv::Exit_Status_After_Signal(0);
}
