#include "kiv/services/launching.h"

#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/services/single_instance.h"
#include "platform/code_page.h"
#include "platform/process.h"
#include "qz/base/clock.h"
#include "qz/base/directories.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/record_files.h"

namespace kiv {
namespace {

constexpr std::string_view kDaemon = "kivd.exe";
constexpr std::string_view kLauncher = "RunKiv.exe";
// Time for the daemon to remove a schedule, before the program registers the next.
constexpr uint32_t kUnregisterMillis = 700;

// A restart comes after the configuration has been freed.
struct {
  std::string atStart;
  std::string system;
} directories;

StatementResult Builtin_HORA_ARRANQUE(Statement& call) {
  const std::string time = call.Display();
  const std::string switches = call.DisplayOr("");
  const std::string name = call.TextOr("");
  Trace_Details({LogItem::Bracketed(time), LogItem::Bracketed(switches), LogItem::Bracketed(name)});
  return call.ReturnWord(static_cast<unsigned>(Schedule_Program(time, switches, name)));
}

std::string System_Program(std::string_view name) { return directories.system + std::string(name); }

}  // namespace

ScheduleResult Schedule_Program(std::string_view time, std::string_view switches,
                                std::string_view name) {
  if (name.empty()) {
    const Ventana* main = Main_Ventana();
    if (main == nullptr) return ScheduleResult::NoName;
    name = main->GetTitleText();
  }
  Command daemon = Command_For(System_Program(kDaemon), "", directories.atStart);
  daemon.arguments = {To_Utf8(switches.empty() ? "N" : switches),   To_Utf8(time),
                      To_Utf8(Instance_Name() + std::string(name)), To_Utf8(directories.atStart),
                      To_Utf8(System_Program(kLauncher)),           To_Utf8(Command_Line())};
  Commit_Before_Waiting();
  if (Failed(Start_Detached(std::move(daemon)))) return ScheduleResult::DaemonNotStarted;
  if (Upper_Copy(switches).starts_with('U')) Sleep_Current_Thread(kUnregisterMillis);
  return ScheduleResult::Started;
}

RuntimeError Restart_Via_Launcher() {
  const Command launcher =
      Command_For(System_Program(kLauncher), Command_Line(), directories.atStart);
  return Failed(Start_Detached(launcher)) ? RuntimeError::LauncherNotStarted : RuntimeError::None;
}

void Install_Launching() {
  directories.atStart = Get_Current_Dir();
  On_Startup(StartupStep::Configured,
             [] { directories.system = Start_Configuration().systemDirectory; });
  // By then the log and the error texts are closed.
  Process_Hooks().restartViaLauncher = [] {
    if (const RuntimeError error = Restart_Via_Launcher(); Failed(error)) {
      fmt::print(stderr, "Error {}: {}\n", error, To_Utf8(System_Program(kLauncher)));
    }
  };
  Register_Builtins({{BuiltinFunctionCode::HoraArranque, "HORA_ARRANQUE", Builtin_HORA_ARRANQUE}});
}

}  // namespace kiv
