/*
 * Drives a run from the command line to the exit status, keeping its state in one structure that
 * the functions here share. Start-up reads the settings, opens and loads the program and runs its
 * start phases; shut-down closes the windows, runs the closing phases and frees what was loaded.
 * Between these fixed calls, both run the actions that subsystems registered for each step. The
 * finish code links the parts: requests to finish set it, other code polls it, and the end of
 * shut-down puts it back to Running.
 */
#include "qz/interpreter/lifecycle.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>
#include <utility>

#include "db/keyed/switches.h"
#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/end_signals.h"
#include "platform/paths.h"
#include "qz/base/clock.h"
#include "qz/base/directories.h"
#include "qz/base/env.h"
#include "qz/base/fatal.h"
#include "qz/base/language.h"
#include "qz/base/message_box.h"
#include "qz/base/path_names.h"
#include "qz/base/second_log.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "qz/base/trace_position.h"
#include "qz/interpreter/control_code.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/phases.h"
#include "qz/interpreter/program_check.h"
#include "qz/interpreter/program_loading.h"
#include "qz/interpreter/settings.h"
#include "qz/program/program.h"

namespace kiv {
namespace {

constexpr uint16_t kLostServerCode = 4;
constexpr int kExitAfterErrors = 1;

constexpr LocalText kCannotOpenProgram{"\nError: No hay como abrir el archivo {}",
                                       "\nError: The file {} couldn't be opened",
                                       "\nErro: Não há como abrir o arquivo {}"};
constexpr LocalText kServerLost{
    "Este equipo ha perdido el acceso al servidor donde están los archivos de la aplicación, "
    "verifique su red local y el equipo servidor.\n\n"
    "Esta aplicación no puede continuar su ejecución",
    "This machine has lost access to the server where the application files are located, "
    "check your local network and the server machine.\n\n"
    "This application could not continue executing",
    "Este equipo tem perdido o acesso ao servidor onde estão os arquivos da aplicação, "
    "verifique sua rede local e o equipo servidor.\n\n"
    "Esta aplicação não pode continuar sua execução"};

// A multimap keeps equal keys in the order of insertion, which gives the actions of one step their
// order.
template <typename Step>
using Sequence = std::multimap<Step, std::function<void()>>;

// The atomic members can be read or set from other threads; the plain ones have no such protection
// and belong to the interpreter's thread.
struct {
  Sequence<StartupStep> startup;
  Sequence<ShutdownStep> shutdown;
  std::thread::id interpreterThread = std::this_thread::get_id();
  std::atomic<RuntimeState> runState = RuntimeState::Stopped;
  std::atomic<FinishCode> finishCode = FinishCode::Running;
  std::atomic<bool> serverLost = false;
  bool shuttingDown = false;
  bool restart = false;
  std::string commandLine;
  std::string applicationWord;
  std::string baseName;
  std::string directory;
} state;

// The actions stay registered after they run, so another start-up or shut-down in the same process
// runs them again.
template <typename Step>
void Run_Step(const Sequence<Step>& sequence, Step step) {
  for (auto [action, end] = sequence.equal_range(step); action != end; ++action) action->second();
}

// Removes an opening quote even when no matching one closes the word; a quote found only at the
// end stays.
std::string_view Without_Quotes(std::string_view word) {
  if (!word.starts_with('"') && !word.starts_with('\'')) return word;
  const char quote = word.front();
  word.remove_prefix(1);
  if (word.ends_with(quote)) word.remove_suffix(1);
  return word;
}

void Apply_Setting_Word(std::string_view word) {
  const std::string_view name = Copy_Until_Char(word, '=');
  // The min covers a word without '=': for A=1 the value starts at 2, but for a bare ABC the start
  // is held at 3, the end of the word, and the value is empty.
  Set_Env(name, word.substr(std::min(name.size() + 1, word.size())));
}

// The launcher sets both, and then they tell how it started the program.
void Record_How_Started(const std::vector<std::string>& words) {
  // This runs before the setting words are applied, so a QZEXECPROG given on the command line
  // doesn't affect this test, though it then replaces the value recorded here.
  if (Get_Env("QZEXECPROG")) return;
  Set_Env("QZEXECPROG", From_Utf8(Executable_Path().native()));
  Set_Env("QZCOMDLINE", Join_Command_Line(words));
}

void Enter_Start_Directory() {
  const StartConfiguration& configuration = Start_Configuration();
  if (configuration.startDirectory.empty() || configuration.KeepsCurrentDirectory()) return;
  if (!Change_Dir(configuration.startDirectory)) Fatal_No_Start_Dir(configuration.startDirectory);
}

void Open_Program() {
  const StartConfiguration& configuration = Start_Configuration();
  const std::string_view name = File_Name_Part(state.applicationWord);
  state.baseName = name.substr(0, name.size() - Find_Extension(name).size());
  // The program's files are looked for in a directory named after the application, under the
  // system directory. The path is kept with backslashes and turned into a Linux path here just for
  // the message.
  state.directory = configuration.systemDirectory + state.baseName + '\\';
  const std::string fileName =
      Change_Extension(state.applicationWord, configuration.programExtension);
  if (!Open_Program_File(state.directory, fileName)) {
    Fatal_Lost_Server(Localized_Format(kCannotOpenProgram, Linux_Path(state.directory + fileName)));
  }
}

void Apply_Log_Settings() {
  if (const auto letters = Get_Env("QZ_LOG_DETAIL")) Set_Log_Detail(*letters);
  // The presence of QZLOG is enough; its value isn't looked at.
  if (Get_Env("QZLOG")) Log_Switch(true);
}

// Keeps the first code: once FinishingWithoutLoading is set, a later plain Finishing doesn't
// weaken it.
void Note_Finish(FinishCode code) {
  if (!Is_Finishing()) state.finishCode = code;
}

}  // namespace

void On_Startup(StartupStep step, std::function<void()> action) {
  state.startup.emplace(step, std::move(action));
}
void On_Shutdown(ShutdownStep step, std::function<void()> action) {
  state.shutdown.emplace(step, std::move(action));
}

void Apply_Command_Line(const std::vector<std::string>& words) {
  // Whichever thread calls this becomes the interpreter's thread, against which
  // On_Interpreter_Thread compares from then on.
  state.interpreterThread = std::this_thread::get_id();
  state.commandLine = Join_Command_Line(words);
  state.applicationWord = words.empty() ? "" : Without_Quotes(words.front());
  Log_Init();
  // Settings become environment variables, so this must come before Runtime_Startup, where the
  // environment settings are read.
  for (size_t i = 1; i < words.size(); ++i) Apply_Setting_Word(Without_Quotes(words[i]));
}

bool Runtime_Startup() {
  Connect_Lower_Layers();
  Log_Writer_Start();
  Clock_Reset();
  Read_Env_Settings();
  Read_Start_Configuration();
  Enter_Start_Directory();
  Run_Step(state.startup, StartupStep::Configured);

  // Needs the start configuration, which supplies the system directory and the program's
  // extension.
  Open_Program();
  Apply_Log_Settings();
  // The error file must be open before loading, so that errors met while loading have somewhere to
  // go.
  Open_Error_File();
  Set_Error_Logging(ErrorLogging::StartingUp);
  Load_Program();
  Apply_Deferred_Settings();
  Run_Step(state.startup, StartupStep::Appearance);

  // From here on Runtime_Shutdown has work to do; before this the state is Stopped and it returns
  // at once.
  state.runState = RuntimeState::Loaded;
  // A program check takes the place of the run: the Messages, Network and BeforeStartPhases
  // actions and the start phases are left out, and the finish is requested straight away.
  if (const auto dataFile = Get_Env("QZCTCHK")) {
    Run_Program_Check(*dataFile);
    Request_Finish();
  } else {
    Run_Step(state.startup, StartupStep::Messages);
    Run_Step(state.startup, StartupStep::Network);
    Run_Step(state.startup, StartupStep::BeforeStartPhases);
    Run_Object_Phases(Program_Header().startObject, Phase::None, Phase::Process);
  }
  state.runState = RuntimeState::Started;
  Set_Error_Logging(ErrorLogging::Running);
  return !Is_Finishing();
}

void Runtime_Shutdown() {
  // The exchange both tests and sets the flag, so a call made from inside a shut-down action or a
  // closing phase returns instead of starting over.
  if (state.runState == RuntimeState::Stopped || std::exchange(state.shuttingDown, true)) return;
  Run_Step(state.shutdown, ShutdownStep::BeforeWindowsClose);
  Request_Finish();
  Run_Step(state.shutdown, ShutdownStep::AfterWindowsClose);
  Run_Closing_Phases();
  // Changes nothing if the code is still set, but sets it again if it was put back to Running in
  // the meantime, so the later steps run as finishing.
  Note_Finish(FinishCode::Finishing);
  Run_Step(state.shutdown, ShutdownStep::AfterClosingPhases);

  Free_Program();
  Close_Error_File();
  Free_User_Library();
  Set_Error_Object_Name({});
  state.runState = RuntimeState::Stopped;
  // The state is already Stopped here, while the log writers still run, so these actions can still
  // log.
  Run_Step(state.shutdown, ShutdownStep::AfterProgramFreed);

  Set_Error_Logging(ErrorLogging::Off);
  Log_Writer_Stop();
  Log2_Stop();
  Run_Step(state.shutdown, ShutdownStep::Last);
  // Left until everything is released and the logs have stopped, so the new run doesn't overlap
  // with this one's use of them. The exchange clears the request, so it serves for one restart.
  if (std::exchange(state.restart, false)) Call_If_Set(Process_Hooks().restartViaLauncher);
  // Resetting both values lets the same process start the run-time again.
  state.finishCode = FinishCode::Running;
  state.shuttingDown = false;
}

namespace {

// What made a run fail is in the log, which its user at a terminal, or the schedule that mails
// what a job writes, does not read.
void Repeat_Errors_On_Standard_Error() {
  // The text is gathered first and written in one call, which keeps the lines of several errors
  // together.
  std::string text;
  for (const std::string& error : Logged_Error_Texts()) {
    std::string_view rest = error;
    while (!rest.empty()) {
      // Either CR or LF ends a line, so a CR LF pair gives an extra empty line, which the test
      // below drops. The last line may have no ending, hence the min when moving on.
      const size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
      if (const std::string_view line = Trim_White(rest.substr(0, end)); !line.empty())
        text += fmt::format("{}: {}\n", state.baseName, To_Utf8(line));
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

int Run_Application(const std::vector<std::string>& words) {
  Record_How_Started(words);
  Apply_Command_Line(words);
  if (Get_Env("QZCTREE")) Set_Structure_Check(true);
  // The result isn't used: the shut-down below is needed whether or not the start phases asked to
  // finish.
  Runtime_Startup();
  Call_If_Set(Window_Hooks().runMessageLoop);
  End_If_Server_Was_Lost();
  Runtime_Shutdown();
  // A batch job that met an error must not pass for one that did its work.
  const bool failed = Errors_Ended_Procedures() || Background_Work_Failed();
  // Tested after shut-down, so errors from the closing phases count too. The base name used as
  // prefix is still there, as shut-down doesn't clear it.
  if (failed) Repeat_Errors_On_Standard_Error();
  // An end by signal takes precedence in the status: TERM, signal 15, gives 143.
  return Exit_Status_After_Signal(failed ? kExitAfterErrors : 0);
}

RuntimeState Runtime_State() { return state.runState; }
bool On_Interpreter_Thread() { return std::this_thread::get_id() == state.interpreterThread; }

FinishCode Finish_Code() { return state.finishCode; }
// Unlike Note_Finish, this overwrites a code that is already set, and can also take the run back
// to Running.
void Set_Finish_Code(FinishCode code) { state.finishCode = code; }

void Request_Finish() { Request_Finish_Keeping(0); }

void Request_Finish_Keeping(size_t windows) {
  // The code is set before the windows close, so code that runs while they close already sees the
  // run as finishing.
  Note_Finish(windows > 0 ? FinishCode::FinishingWithoutLoading : FinishCode::Finishing);
  Call_If_Set(Window_Hooks().closeAllWindows, windows);
}

void Finish_If_Signalled() {
  // Called between statements, so the usual case, with no signal, must cost as little as possible.
  if (!End_Was_Asked()) [[likely]]
    return;
  if (state.shuttingDown || state.runState == RuntimeState::Stopped) return;
  Request_Finish();
  // Closing the windows doesn't stop the procedures that are running; the control word makes them
  // end.
  Set_Control_Word(ControlCode::Finish);
}

void Request_Restart() { state.restart = true; }

const std::string& Command_Line() { return state.commandLine; }
const std::string& Application_Word() { return state.applicationWord; }
const std::string& Program_Base_Name() { return state.baseName; }
const std::string& Program_Directory() { return state.directory; }

void Fatal_Lost_Server(std::string_view text) {
  // Also stops recursion: the code set below makes a second loss, met while logging or showing the
  // box, return here.
  if (Is_Finishing()) return;
  const std::string notice = text.empty() ? Localized(kServerLost) : std::string(text);
  if (!On_Interpreter_Thread()) {
    // This may be the log's writer, for which the interpreter's thread could be waiting.
    if (!state.serverLost.exchange(true)) Present_On_Standard_Error({.text = notice});
    return;
  }
  // Logging can lose the server again, and no program code may run under the box.
  state.finishCode = FinishCode::FinishingWithoutLoading;
  // The hook may be unset or may give no caption; either way the command line is the caption of
  // the box.
  const auto& haltMainWindow = Window_Hooks().haltMainWindow;
  const std::string caption =
      (haltMainWindow ? haltMainWindow() : std::nullopt).value_or(state.commandLine);
  Log_Error(notice, kLostServerCode);
  Show_Box({.text = notice, .icon = BoxIcon::Error, .caption = caption});
  Exit_Failure();
}

void End_If_Server_Was_Lost() {
  // Relaxed order is enough because the flag carries no other data: the notice was already printed
  // by the thread that set it.
  if (state.serverLost.load(std::memory_order_relaxed)) Fatal_Lost_Server();
}

}  // namespace kiv
