// The life of the run-time: start-up, the request to finish, and shut-down. Subsystems join the two
// sequences from their Install function. Interpreter thread only, except where said.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// In order. Actions of one step run in the order in which they were added.
enum class StartupStep {
  Configured,  // the environment and the start configuration are read; no program yet
  Appearance,  // the program is loaded: skin and fonts
  Messages,    // errors can be logged: messages between programs, the delayed-message worker
  Network,
  BeforeStartPhases,
};

enum class ShutdownStep {
  BeforeWindowsClose,
  AfterWindowsClose,   // window globals, transfer agents, export mappings, delayed messages
  AfterClosingPhases,  // no program code runs any more: fonts, reports, named lists
  AfterProgramFreed,   // animations, the performance monitor, caches, remote files
  Last,                // the log writers have stopped
};

void On_Startup(StartupStep step, std::function<void()> action);
void On_Shutdown(ShutdownStep step, std::function<void()> action);

// The words after the executable's name: the application, then NAME=VALUE settings.
void Apply_Command_Line(const std::vector<std::string>& words);

// Loads the program and runs its start phases. False when it has asked to finish already.
bool Runtime_Startup();

// Runs the closing phases and releases everything. A second call does nothing.
void Runtime_Shutdown();

// All of the above, with the window layer's message loop in between when a window was opened.
// Answers the exit code: 128 plus the signal's number when a signal asked for the end.
int Run_Application(const std::vector<std::string>& words);

enum class RuntimeState { Stopped = 0, Loaded = 1, Started = 2 };
RuntimeState Runtime_State();

// The thread that applied the command line. Safe on any thread.
bool On_Interpreter_Thread();

enum class FinishCode { Running = 0, Finishing = 1, FinishingWithoutLoading = 2 };

// Both are safe on any thread.
FinishCode Finish_Code();
inline bool Is_Finishing() { return Finish_Code() != FinishCode::Running; }

// Only the code, whatever it was; no window is closed.
void Set_Finish_Code(FinishCode code);

// The first request decides the code. Closes all windows, or all but the first few.
void Request_Finish();
void Request_Finish_Keeping(size_t windows);

// When TERM, INT or HUP has come (platform/end_signals.h), starts the end that FINALIZAR starts:
// the windows close and the running procedures end. Call it where program code may stop: between
// statements, at a tick, from the window layer's loop. Once shut-down has begun it does nothing, so
// that the closing phases run as at any end.
void Finish_If_Signalled();

// Makes shut-down start the program again through the launcher.
void Request_Restart();

const std::string& Command_Line();
const std::string& Application_Word();
const std::string& Program_Base_Name();
const std::string& Program_Directory();  // ends in its separator

// Shows the text, or the standard one, and ends the process; returns only while it is finishing.
// On another thread it notes the loss, and the interpreter's thread ends the process.
void Fatal_Lost_Server(std::string_view text = {});
void End_If_Server_Was_Lost();

}  // namespace kiv
