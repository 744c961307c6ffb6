// How a signalled program ended, told apart from being killed by the signal.
#pragma once

#include <sys/wait.h>

#include <optional>

#include "support/children.h"

namespace kiv::test {

// The exit code of a program that called exit, or nothing when a signal killed it or it did not
// end in time. It is left for the process's owner to collect.
inline std::optional<int> Exit_Code_Of(Process& process) {
  siginfo_t info{};
  const bool ended = Wait_Until([&] {
    info = {};
    return waitid(P_PID, process.Id(), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == process.Id();
  });
  if (!ended || info.si_code != CLD_EXITED) return std::nullopt;
  return info.si_status;
}

}  // namespace kiv::test
