#include "qz/builtins/processes/processes.h"

#include <fmt/format.h>
#include <unistd.h>

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "db/isam/commit.h"
#include "platform/code_page.h"
#include "qz/base/directories.h"
#include "qz/base/env.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

constexpr std::chrono::milliseconds kWatchInterval{50};

class ProcessWatcher {
 public:
  void Listen(std::function<void(pid_t)> listener) {
    const std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(listener));
  }

  void Watch(Process child) {
    const std::lock_guard lock(mutex_);
    if (stopped_) return;
    children_.push_back(std::move(child));
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    changed_.notify_one();
  }

  void Stop() {
    std::jthread thread;  // joined once the lock is gone
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    children_.clear();
    thread = std::move(thread_);
  }

 private:
  void Run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [this] { return !children_.empty(); }) &&
           !stop.stop_requested()) {
      changed_.wait_for(lock, stop, kWatchInterval, [] { return false; });
      const std::vector<pid_t> ended = TakeEnded();
      const auto listeners = listeners_;
      lock.unlock();
      for (const pid_t child : ended) {
        for (const auto& listener : listeners) listener(child);
      }
      lock.lock();
    }
  }

  std::vector<pid_t> TakeEnded() {
    std::vector<pid_t> ended;
    children_.remove_if([&](Process& child) {
      const pid_t id = child.Id();
      if (child.IsRunning()) return false;
      ended.push_back(id);
      return true;
    });
    return ended;
  }

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::list<Process> children_;
  std::vector<std::function<void(pid_t)>> listeners_;
  bool stopped_ = false;
  std::jthread thread_;
};

ProcessWatcher& Watcher() {
  static ProcessWatcher watcher;
  return watcher;
}

// The output of the command that Run_With_Pipe is reading.
File commandOutput;

WinError Start_Piped_Command(std::string_view directory, std::string_view command) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return Win_Error(errno);
  File readEnd(ends[0]);
  const Descriptor writeEnd(ends[1]);
  Commit_Keyed_Files();
  const WinError error = Process().Start({.program = "/bin/sh",
                                          .arguments = {"-c", To_Utf8(command)},
                                          .directory = Native_Path(directory),
                                          .output = writeEnd.Get(),
                                          .errors = writeEnd.Get()});
  if (!Failed(error)) commandOutput = std::move(readEnd);
  return error;
}

}  // namespace

void Install_Processes() {
  // Whether a program shows a window is its own affair here.
  Process_Hooks().runProgram = [](std::string_view line, uint8_t /*window*/) {
    return Run_Program(line) != 0;
  };
  On_Shutdown(ShutdownStep::AfterWindowsClose, Process_Watcher_Stop);
}

pid_t Run_Program(std::string_view commandLine, std::string_view directory) {
  Command command = Command_From_Line(commandLine);
  if (!directory.empty()) command.directory = Native_Path(directory);
  return Run_Program(command);
}

pid_t Run_Program(const Command& command) {
  Commit_Keyed_Files();
  Process child;
  if (command.program.empty() || Failed(child.Start(command))) return 0;
  const pid_t id = child.Id();
  // Programs expect the name to be repeated in the value.
  Set_Env("LAST_EXEC_PID", fmt::format("LAST_EXEC_PID={}", id));
  Watcher().Watch(std::move(child));
  return id;
}

void Listen_To_Child_Ends(std::function<void(pid_t)> listener) {
  Watcher().Listen(std::move(listener));
}

void Process_Watcher_Stop() { Watcher().Stop(); }

bool Start_Process(std::string_view application, std::string_view commandLine) {
  const std::optional<fs::path> program = Find_Program(application);
  if (!program) return false;
  Commit_Keyed_Files();
  return !Failed(
      Start_Detached({.program = *program, .arguments = Command_From_Line(commandLine).arguments}));
}

int Run_With_Pipe(std::string_view directory, std::string_view command, size_t size,
                  std::string& block) {
  block.clear();
  if (size == 0) return kPipeEnded;
  if (!commandOutput.IsOpen()) {
    if (directory.empty() || !Is_Directory(directory)) return Number_Of(WinError::InvalidParameter);
    if (const WinError error = Start_Piped_Command(directory, command); Failed(error)) {
      return -Number_Of(error);
    }
  }
  for (std::string piece; block.size() < size; block += piece) {
    if (Failed(commandOutput.Read(size - block.size(), piece)) || piece.empty()) {
      commandOutput.Close();
      return kPipeEnded;
    }
    std::erase(piece, '\a');
  }
  return kPipeHasMore;
}

int Shell_Open(std::string_view file) {
  Commit_Keyed_Files();
  return Number_Of(file.empty() ? WinError::FileNotFound : Open_With_Desktop(file));
}

}  // namespace kiv
