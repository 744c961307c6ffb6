// repgen: previews, prints or exports one report, from its template and the data files that the
// main program wrote. See docs/report-templates.md.
#include <cstdio>
#include <cstdlib>

#include "platform/command_line.h"
#include "platform/end_signals.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "qz/base/language.h"
#include "repgen/data_directory.h"
#include "repgen/report_log.h"
#include "repgen/report_run.h"

namespace kiv::repgen {
namespace {

// Arguments can be read by every user, so the password comes in the environment. No program that
// is started from here inherits it.
std::string Take_Password() {
  constexpr const char* kVariable = "QZ_REPORT_PASS";
  std::string password = environment::Get(kVariable).value_or("");
  environment::Remove(kVariable);
  unsetenv(kVariable);
  return password;
}

constexpr std::string_view kUsage =
    "Usage: repgen \"KEY=value;KEY=value;...\"\n"
    "Previews, prints or exports one report from its template and the data files that a program\n"
    "wrote; the program starts it with the pairs NAME, PATH, UNIQ, DIRECTIVE and others, and the\n"
    "password in QZ_REPORT_PASS.\n"
    "  -h, --help   show this text\n";

// The main program always writes pairs; an argument without a single one is a person's mistake.
bool Holds_Pairs(std::string_view argument) { return argument.find('=') != argument.npos; }

// The program's work folder may be on a share: held shared, its claim keeps another machine's sweep
// from removing it under this run, even once the program that made it has ended. It lasts as long
// as this process.
void Hold_Work_Folder(const ReportParameters& parameters) {
  static File claim;
  if (!parameters.path.empty() &&
      !Failed(
          claim.Open(Native_Path(parameters.DataFile(kWorkFolderClaim)), O_RDONLY | O_NOFOLLOW)))
    claim.LockShared();
}

bool Run(std::string_view argument) {
  ReportParameters parameters = Parse_Parameters(argument);
  Hold_Work_Folder(parameters);
  if (const std::string password = Take_Password(); parameters.pass.empty())
    parameters.pass = password;
  Set_Language(parameters.language == 0   ? Language::Spanish
               : parameters.language == 1 ? Language::English
                                          : Language::Portuguese);
  if (parameters.log != 0 && !parameters.path.empty())
    Open_Report_Log(parameters.DataFile(parameters.name + ".log"));
  Report_Log(Without_Password(argument));
  return Run_Directive(parameters);
}

}  // namespace
}  // namespace kiv::repgen

// A signal closes the preview as its user would, or lets the step that it came in finish; the run
// then ends as it always ends, and exits with 128 plus the signal's number.
int main(int argc, char** argv) {
  kiv::Catch_End_Signals();
  const std::vector<std::string> arguments = kiv::Program_Arguments(argc, argv);
  if (kiv::Asks_For_Help(arguments)) {
    std::fputs(kiv::repgen::kUsage.data(), stdout);
    return EXIT_SUCCESS;
  }
  const bool misused = arguments.empty() || !kiv::repgen::Holds_Pairs(arguments.front());
  if (misused) std::fputs(kiv::repgen::kUsage.data(), stderr);
  const bool succeeded = !misused && kiv::repgen::Run(arguments.front());
  std::quick_exit(kiv::Exit_Status_After_Signal(succeeded ? EXIT_SUCCESS : EXIT_FAILURE));
}
