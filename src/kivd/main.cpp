// kivd: starts and stops one program on a weekly schedule. See docs/operations.md.
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "kiv/notices/notices.h"
#include "kivd/daemon.h"
#include "kivd/daemon_log.h"
#include "kivd/parameters.h"
#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/end_signals.h"
#include "qz/base/clock.h"
#include "qz/base/directories.h"

namespace kiv::kivd {
namespace {

void Set_Start_Directory() {
  const std::string directory = From_Utf8(Executable_Path().parent_path().native());
  if (const WinError error = Set_Current_Dir(directory); Failed(error)) {
    Daemon_Fatal(error, "Couldn't change to starting directory");
  }
  Daemon_Log("Changed to the starting directory:\n\t\t    Directory:{}\n", directory);
}

void Show_Registry() {
  const std::string text = "Data Show requested.\n" + List_Daemons();
  Write_Log_Entry(text);
  notices::Tell("Registry content. There could be other starting programs", text,
                BoxIcon::Information);
}

int Serve(Registration& registration) {
  Daemon daemon(registration);
  if (!registration.Parameters().Has(L_SWITCH_RESTART)) {
    if (!daemon.Define(std::time(nullptr))) return EXIT_FAILURE;
  } else if (!registration.Load_Daemon()) {
    Daemon_Fatal(WinError::FileNotFound, "Parameters not found in registry");
  }
  if (!daemon.Signal_Daemon_Running()) return EXIT_SUCCESS;
  // Each cycle begins a second into its minute. A signal ends the wait, never a cycle.
  for (std::time_t now; daemon.Cycle(now = std::time(nullptr));) {
    if (daemon.Wait_For_End_Signal(
            std::chrono::seconds(kSecondsPerMinute + 1 - now % kSecondsPerMinute))) {
      Daemon_Log("Ending as asked by signal {}\n", End_Signal());
      break;
    }
  }
  return Exit_Status_After_Signal(EXIT_SUCCESS);
}

int Run(const std::vector<std::string>& arguments, std::optional<Registration>& registration) {
  Set_Start_Directory();
  Daemon_Log("Analizing Command: \n\t\t    Command Line:{}\n", Join_Command_Line(arguments));
  auto parameters = Parse_Daemon_Command_Line(arguments);
  if (!parameters) {
    Show_Error(Usage_Text());
    return EXIT_FAILURE;
  }
  if (parameters->Has(L_SWITCH_TEST)) {
    notices::Tell("Evaluated command line results", Format_Parameters(*parameters),
                  BoxIcon::Information);
    return EXIT_SUCCESS;
  }
  if (std::string& name = parameters->serviceName; name == kAnyService) {
    const std::string& directory = parameters->startDirectory;
    name =
        Find_Service_By_Directory(directory.empty() ? Get_Current_Dir() : directory).value_or(name);
  }
  Daemon_Log("Recognized Parameters:\n{}", Format_Parameters(*parameters));

  if (parameters->Has(L_SWITCH_UNREGIS) && parameters->serviceName.empty()) {
    Delete_All_Daemons();
  } else if (parameters->Has(L_SWITCH_UNREGIS | L_SWITCH_STOP)) {
    Registration(*parameters).Delete_Daemon();
  } else if (parameters->Has(L_SWITCH_SHOWREG)) {
    Show_Registry();
  } else {
    return Serve(registration.emplace(*parameters));
  }
  return EXIT_SUCCESS;
}

// The log or the store may be the very thing that failed.
template <typename Step>
void Try(Step step) {
  try {
    step();
  } catch (const FatalError& error) {
    fmt::print(stderr, "kivd: {}\n", error.text);
  }
}

int Run_To_The_End(const std::vector<std::string>& arguments) {
  std::optional<Registration> registration;
  int exitCode = EXIT_FAILURE;
  try {
    exitCode = Run(arguments, registration);
  } catch (const FatalError& error) {
    fmt::print(stderr, "kivd: {}\n", error.text);
    Try([&] {
      Daemon_Log(
          "Error: \n\t\t    Reporting trouble:{}\n\n\tLast error reported: {}\n"
          "\tGive \"Cancel\" to stop trying further.\n",
          error.text, Number_Of(error.code));
    });
    if (registration) Try([&] { registration->Delete_Daemon(); });
  }
  Try([] { Daemon_Log("Program its finishing\n"); });
  return exitCode;
}

}  // namespace
}  // namespace kiv::kivd

// The program's main; see platform/loader.
extern "C" [[gnu::visibility("default")]] int Kiv_Program_Main(int argc, char** argv) {
  const std::vector<std::string> words = kiv::Program_Arguments(argc, argv);
  // Asked for help, it starts nothing, so it neither refuses the line nor logs.
  if (kiv::Asks_For_Help(words)) {
    std::fwrite(kiv::kivd::Help_Text().data(), 1, kiv::kivd::Help_Text().size(), stdout);
    return EXIT_SUCCESS;
  }
  kiv::Catch_End_Signals();
  std::quick_exit(kiv::Exit_Status_After_Signal(kiv::kivd::Run_To_The_End(words)));
}
