// Starting other programs for the application. What the keyed files hold is committed first, so
// that the child sees it. Interpreter thread only, except where said.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace kiv {

// Lets "SISTEMA" start programs, and stops the watcher at shut-down.
void Install_Processes();

// Starts a program whose end is announced, and notes it in LAST_EXEC_PID. Answers its process id,
// or 0 when it could not be started. No shell reads the line. Any thread may call.
pid_t Run_Program(std::string_view commandLine, std::string_view directory = {});
pid_t Run_Program(const Command& command);

// The listener is told of each such program once, on the watcher's thread.
void Listen_To_Child_Ends(std::function<void(pid_t child)> listener);

// No end is announced any more; the children go on running.
void Process_Watcher_Stop();

// Starts a program that nobody watches. `commandLine` begins with the program's own name, which is
// not used. Any thread may call. The spreadsheet bridge is not started this way: the export keeps
// it as a child of its own, to learn when it has ended.
bool Start_Process(std::string_view application, std::string_view commandLine);

inline constexpr int kPipeEnded = 0;
inline constexpr int kPipeHasMore = 1;

// Reads the next `size` bytes of a shell command's output, starting the command unless the last one
// has more to give. Answers one of the two above, 87 for a bad directory, or minus the error that
// kept the command from starting.
int Run_With_Pipe(std::string_view directory, std::string_view command, size_t size,
                  std::string& block);

// Opens a document, an address or a program. 0, 2 for no such file, or 31 when nothing opens it.
int Shell_Open(std::string_view file);

}  // namespace kiv
