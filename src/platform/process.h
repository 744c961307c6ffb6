// Starting and watching other programs, never through a shell.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace kiv {

struct Command {
  // Looked for in PATH when it has no folder.
  fs::path program;
  // In UTF-8.
  std::vector<std::string> arguments;
  // Empty: the caller's.
  fs::path directory;
  // Changes to the inherited environment, in UTF-8: "NAME=value" sets, a bare "NAME" removes.
  std::vector<std::string> environment;
  // Descriptors for the standard streams. -1 inherits; for the input it gives an empty one.
  int input = -1;
  int output = -1;
  int errors = -1;
  // In a session of its own, so that it outlives the caller's terminal.
  bool detached = false;
  // A descriptor that the child gets as kPassedDescriptor, beside the standard streams; -1: none.
  int passed = -1;
};

inline constexpr int kPassedDescriptor = 3;

// A command line as a program wrote it. Its first word is a program path.
Command Command_From_Line(std::string_view line);

// The same with the program apart from its arguments, and a directory to run in.
Command Command_For(std::string_view program, std::string_view arguments,
                    std::string_view directory);

// A program path as the executable that it names, in the current directory or in PATH.
std::optional<fs::path> Find_Program(std::string_view programPath);

// A child process. Dropping it leaves the child running, and no zombie when that ends.
class Process {
 public:
  Process() = default;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  ~Process();

  WinError Start(const Command& command);

  pid_t Id() const { return id_; }
  bool IsRunning() { return id_ != 0 && !WaitFor({}); }

  // The exit code, or 128 + the signal that ended it.
  int Wait();
  std::optional<int> WaitFor(std::chrono::milliseconds limit);

  void Signal(int signal = SIGTERM);

 private:
  void Abandon();

  pid_t id_ = 0;
  std::optional<int> exitCode_;
};

// Starts a program that nobody will wait for.
WinError Start_Detached(Command command);

// Opens a document or an address with the desktop's handler, and starts an executable file.
// FileNotFound when it is missing; GeneralFailure when there is no handler. What the handler, and
// the program that it starts, write goes to `output` when that is a descriptor, else to ours.
WinError Open_With_Desktop(std::string_view programPathOrAddress, int output = -1);

// Works for any process, not only children. A zombie counts as ended.
bool Process_Exists(pid_t id);
std::optional<fs::path> Executable_Of(pid_t id);

// Whether windows can be opened: there is an X11 or Wayland display, or a Qt platform is named.
bool Has_Display();

}  // namespace kiv
