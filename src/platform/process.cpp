#include "platform/process.h"

#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/environment.h"

namespace kiv {
namespace {

constexpr int kSignalExitBase = 128;

// Children that nobody waits for are collected whenever another one is started or dropped.
void Collect_Abandoned(std::optional<pid_t> another = std::nullopt) {
  static std::mutex mutex;
  static std::vector<pid_t>& abandoned = *new std::vector<pid_t>;  // outlives static Processes
  const std::scoped_lock lock(mutex);
  if (another) abandoned.push_back(*another);
  std::erase_if(abandoned, [](pid_t id) { return waitpid(id, nullptr, WNOHANG) != 0; });
}

std::optional<int> Collect(pid_t id, int options) {
  int status = 0;
  const pid_t ended = TEMP_FAILURE_RETRY(waitpid(id, &status, options));
  if (ended == 0) return std::nullopt;
  if (ended < 0) return EXIT_FAILURE;
  return WIFSIGNALED(status) ? kSignalExitBase + WTERMSIG(status) : WEXITSTATUS(status);
}

bool Is_Executable_File(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored) && access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> Search_Path(std::string_view name) {
  const std::string folders = environment::Get("PATH").value_or("/usr/bin:/bin");
  for (size_t start = 0; start < folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const fs::path candidate = Native_Path(fmt::format("{}/{}", folder, name));
    if (Is_Executable_File(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

std::vector<std::string> Child_Environment(const std::vector<std::string>& changes) {
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> block = environment::Native_Block();
  for (const std::string& change : changes) {
    std::erase_if(block, [&](const std::string& entry) {
      return Equal_Ignoring_Case(name_of(entry), name_of(change));
    });
    if (change.find('=') != change.npos) block.push_back(change);
  }
  return block;
}

std::vector<char*> Pointers_To(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The child gets the standard streams and no other descriptor but the one passed, and none of our
// signal settings.
struct SpawnSettings {
  explicit SpawnSettings(const Command& command) {
    posix_spawn_file_actions_init(&actions);
    if (command.input >= 0) {
      posix_spawn_file_actions_adddup2(&actions, command.input, STDIN_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (command.output >= 0)
      posix_spawn_file_actions_adddup2(&actions, command.output, STDOUT_FILENO);
    if (command.errors >= 0)
      posix_spawn_file_actions_adddup2(&actions, command.errors, STDERR_FILENO);
    // A descriptor given to itself loses its close-on-exec flag.
    if (command.passed >= 0)
      posix_spawn_file_actions_adddup2(&actions, command.passed, kPassedDescriptor);
    posix_spawn_file_actions_addclosefrom_np(
        &actions, command.passed >= 0 ? kPassedDescriptor + 1 : STDERR_FILENO + 1);
    if (!command.directory.empty()) {
      posix_spawn_file_actions_addchdir_np(&actions, command.directory.c_str());
    }

    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              (command.detached ? POSIX_SPAWN_SETSID : 0));
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  ~SpawnSettings() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

bool Is_Address(std::string_view text) {
  const size_t colon = text.find(':');
  auto is_letter = [](char c) { return Ansi_Lower(c) >= 'a' && Ansi_Lower(c) <= 'z'; };
  // A single letter is a drive.
  return colon != text.npos && colon > 1 && std::ranges::all_of(text.substr(0, colon), is_letter);
}

}  // namespace

std::optional<fs::path> Find_Program(std::string_view programPath) {
  if (programPath.empty()) return std::nullopt;
  std::error_code ignored;
  const fs::path named = Native_Path(programPath);
  if (Is_Executable_File(named)) return fs::absolute(named, ignored);
  return named.has_parent_path() ? std::nullopt : Search_Path(programPath);
}

Command Command_From_Line(std::string_view line) {
  const std::vector<std::string> words = Split_Command_Line(line);
  Command command;
  if (words.empty()) return command;
  command.program = Find_Program(words.front()).value_or(Native_Path(words.front()));
  for (size_t i = 1; i < words.size(); ++i) command.arguments.push_back(To_Utf8(words[i]));
  return command;
}

Command Command_For(std::string_view program, std::string_view arguments,
                    std::string_view directory) {
  const std::string word(program);
  Command command =
      Command_From_Line(fmt::format("{} {}", Join_Command_Line({&word, 1}), arguments));
  command.directory = Native_Path(directory);
  return command;
}

Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    Abandon();
    id_ = std::exchange(other.id_, 0);
    exitCode_ = std::exchange(other.exitCode_, std::nullopt);
  }
  return *this;
}

Process::~Process() { Abandon(); }

void Process::Abandon() {
  if (id_ != 0 && !exitCode_) Collect_Abandoned(id_);
  id_ = 0;
  exitCode_.reset();
}

WinError Process::Start(const Command& command) {
  Abandon();
  Collect_Abandoned();
  const auto found = command.program.has_parent_path()
                         ? command.program
                         : Search_Path(From_Utf8(command.program.native()));
  if (!found) return WinError::FileNotFound;
  std::error_code ignored;
  if (!command.directory.empty() && !fs::is_directory(command.directory, ignored)) {
    return WinError::NotADirectory;
  }

  // Absolute, because the child changes directory before it runs the program.
  const fs::path program = fs::absolute(*found, ignored);
  std::vector<std::string> arguments = command.arguments;
  arguments.insert(arguments.begin(), program);
  std::vector<std::string> variables = Child_Environment(command.environment);
  const SpawnSettings settings(command);
  pid_t id = 0;
  const int error = posix_spawn(&id, program.c_str(), &settings.actions, &settings.attributes,
                                Pointers_To(arguments).data(), Pointers_To(variables).data());
  if (error != 0) return Win_Error(error, program);
  id_ = id;
  return WinError::None;
}

int Process::Wait() {
  if (id_ != 0 && !exitCode_) exitCode_ = Collect(id_, 0);
  return exitCode_.value_or(EXIT_FAILURE);
}

std::optional<int> Process::WaitFor(std::chrono::milliseconds limit) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  if (id_ == 0 || exitCode_) return exitCode_;
  const auto deadline = steady_clock::now() + limit;
  while (!(exitCode_ = Collect(id_, WNOHANG))) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) break;
    // Where the kernel has no process descriptors, poll ignores the -1 and merely pauses.
    constexpr int64_t kPauseMs = 10;
    const Descriptor handle(static_cast<int>(syscall(SYS_pidfd_open, id_, 0)));
    pollfd ended{.fd = handle.Get(), .events = POLLIN};
    poll(&ended, 1,
         static_cast<int>(std::min<int64_t>(left, handle.IsOpen() ? INT_MAX : kPauseMs)));
  }
  return exitCode_;
}

void Process::Signal(int signal) {
  if (id_ != 0 && !exitCode_) kill(id_, signal);
}

WinError Start_Detached(Command command) {
  command.detached = true;
  return Process().Start(command);
}

WinError Open_With_Desktop(std::string_view programPathOrAddress, int output) {
  std::string subject = To_Utf8(programPathOrAddress);
  if (!Is_Address(programPathOrAddress)) {
    if (const auto program = Find_Program(programPathOrAddress)) {
      // Documents on shares and foreign disks often carry the execute bit.
      const WinError error =
          Start_Detached({.program = *program, .output = output, .errors = output});
      if (error != WinError::BadExecutable) return error;
    }
    // An absolute path cannot be mistaken for an option.
    std::error_code ignored;
    subject = fs::absolute(Native_Path(programPathOrAddress), ignored);
    if (!fs::exists(subject, ignored)) return WinError::FileNotFound;
  }

  // The opener fails at once when it has no handler, and may run as long as the one it found.
  constexpr std::chrono::milliseconds kTimeToRefuse{300};
  Process opener;
  if (Failed(opener.Start({.program = "xdg-open",
                           .arguments = {subject},
                           .output = output,
                           .errors = output,
                           .detached = true}))) {
    return WinError::GeneralFailure;
  }
  return opener.WaitFor(kTimeToRefuse).value_or(0) == 0 ? WinError::None : WinError::GeneralFailure;
}

bool Process_Exists(pid_t id) {
  const auto status = Read_Whole_File(fmt::format("/proc/{}/stat", id));
  if (!status) return false;
  // The state follows the name, which is in parentheses and may hold some itself.
  const size_t nameEnd = status->rfind(") ");
  return nameEnd != status->npos && (*status)[nameEnd + 2] != 'Z';
}

std::optional<fs::path> Executable_Of(pid_t id) {
  constexpr std::string_view kReplacedMark = " (deleted)";
  std::error_code error;
  std::string path = fs::read_symlink(fmt::format("/proc/{}/exe", id), error);
  if (error) return std::nullopt;
  if (path.ends_with(kReplacedMark)) path.resize(path.size() - kReplacedMark.size());
  return path;
}

bool Has_Display() {
  auto is_set = [](std::string_view name) { return !environment::Get(name).value_or("").empty(); };
  return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY") || is_set("QT_QPA_PLATFORM");
}

}  // namespace kiv
