/*
 * Starts programs in the background and sleeps until an end signal comes or a time limit passes.
 * The running programs are kept in one list, and both starting and waiting sweep the ended ones
 * out of it first.
 */
#include "kivd/started_programs.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "platform/end_signals.h"
#include "platform/file.h"

namespace kiv::kivd {
namespace {

// Where the kernel has no process descriptors, the wait looks at the programs this often.
constexpr std::chrono::milliseconds kLookInterval{1000};

}  // namespace

WinError StartedPrograms::Start(Command command) {
  Collect_Ended();
  command.detached = true;
  Process program;
  const WinError error = program.Start(command);
  // Only a program that did start joins the list, since the wait later opens a descriptor by its
  // process number.
  if (!Failed(error)) running_.push_back(std::move(program));
  return error;
}

void StartedPrograms::Collect_Ended() {
  std::erase_if(running_, [](Process& program) { return !program.IsRunning(); });
}

bool StartedPrograms::Wait_For_End_Signal(std::chrono::milliseconds limit) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + limit;
  while (!End_Was_Asked()) {
    Collect_Ended();
    // Rounded up: 0.4 ms left counts as 1, while a cut to 0 would end the wait before the
    // deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) return false;
    std::vector<Descriptor> ends;
    ends.reserve(running_.size());
    std::vector<pollfd> waits{{.fd = End_Signal_Descriptor(), .events = POLLIN, .revents = 0}};
    bool described = true;
    for (const Process& program : running_) {
      Descriptor& end =
          ends.emplace_back(static_cast<int>(syscall(SYS_pidfd_open, program.Id(), 0)));
      described = described && end.IsOpen();
      waits.push_back({.fd = end.Get(), .events = POLLIN, .revents = 0});
    }
    const auto wait = described ? left : std::min(left, kLookInterval);
    // The result is not needed: whatever woke the wait, the loop looks at the signal and the
    // programs again.
    poll(waits.data(), waits.size(), static_cast<int>(wait.count()));
  }
  return true;
}

}  // namespace kiv::kivd
