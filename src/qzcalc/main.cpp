/*
 * Runs the bridge as a program: answers a request for help, or else hands the joined command line
 * to Run_Calc_Bridge and ends with its status, adjusted for a signal.
 */
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/command_line.h"
#include "platform/end_signals.h"
#include "qzcalc/app.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: qzcalc\n"
    "Started by qzexcel for a spreadsheet export, with the export queue named in XL_NMAP: fills\n"
    "a LibreOffice Calc document with it, shown unless QZ_EXCEL_HIDDEN is set.\n"
    "  -h, --help   show this text\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words = kiv::Program_Arguments(argc, argv);
  if (kiv::Asks_For_Help(words)) {
    std::fputs(kUsage.data(), stdout);
    return EXIT_SUCCESS;
  }
  kiv::Catch_End_Signals();
  // Cleaning up must be finished when this returns, since quick_exit runs no destructors, neither
  // main's nor those of statics.
  const int status = kiv::qzcalc::Run_Calc_Bridge(kiv::Join_Command_Line(words));
  // The UNO run-time's threads still serve the connection, and would not survive the destructors.
  std::quick_exit(kiv::Exit_Status_After_Signal(status));
}
