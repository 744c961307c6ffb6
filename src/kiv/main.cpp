// kiv NAME [SETTING=VALUE]...: runs the compiled application NAME.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "hidevice/install.h"
#include "kiv/forms/crash_filter.h"
#include "kiv/subsystems.h"
#include "platform/command_line.h"
#include "platform/end_signals.h"
#include "qz/base/fatal.h"
#include "qz/base/version_block.h"
#include "qz/interpreter/lifecycle.h"
#include "solver/output_lines.h"

namespace {

// Must stay a literal: Usage hands data() to fputs, which reads up to the terminating zero.
constexpr std::string_view kUsage =
    "Usage: kiv PROGRAM [NAME=VALUE]...\n"
    "Runs the application PROGRAM, compiled into PROGRAM/PROGRAM.qzo in the system directory:\n"
    "the folder that DDIR names, else that of kiv. Each NAME=VALUE sets a setting for this run,\n"
    "such as QZLOG=1 for the trace log.\n"
    "  -h, --help   show this text\n"
    "  --version    show the version of kiv\n";

// Without a program's name, and for --help, -h and --version, it answers and starts nothing.
std::optional<int> Usage(const std::vector<std::string>& words) {
  if (kiv::Asks_For_Help(words)) {
    std::fputs(kUsage.data(), stdout);
    return EXIT_SUCCESS;
  }
  if (!words.empty() && words.front() == "--version") {
    // The version that the trace log and the crash report give.
    std::printf("kiv %.*s\n", static_cast<int>(kiv::kRuntimeVersion.size()),
                kiv::kRuntimeVersion.data());
    return EXIT_SUCCESS;
  }
  // An empty first word counts as no program name. The usage then goes to standard error with a
  // failing exit code, unlike the help that was asked for.
  if (!words.empty() && !words.front().empty()) return std::nullopt;
  std::fputs(kUsage.data(), stderr);
  return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the arguments are read: when it returns true, this run ends here and no
  // application starts.
  if (kiv::Show_Crash_Notice()) return 0;
  const std::vector<std::string> words = kiv::Program_Arguments(argc, argv);
  // Answered before the handlers and subsystems are installed, so a run for help or the version
  // leaves after printing.
  if (const std::optional<int> misused = Usage(words)) return *misused;
  kiv::Catch_End_Signals();
  kiv::Install_Crash_Exception_Filter();
  kiv::Exit_When_Out_Of_Memory();
  // A named local, so that it lives until Run_Application has returned; an unnamed temporary would
  // be gone by the next statement.
  const kiv::kiv_streambuf solverOutput(std::cout);
  kiv::Install_Subsystems();
  kiv::Install_Input_Devices();
  return kiv::Run_Application(words);
}
