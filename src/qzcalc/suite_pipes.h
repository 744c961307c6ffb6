// The office suite's pipes. It makes them as sockets named OSL_PIPE_<user id>_<name> in /tmp,
// whatever TMPDIR says, and leaves them there when it is killed.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace kiv::qzcalc {

// The socket of a pipe of this name.
fs::path Suite_Pipe(std::string_view name);

// The pipes on which the process or any of its descendants listens.
std::vector<fs::path> Pipes_Held_By(pid_t process);

// Removes those that nobody listens on any more.
void Remove_Abandoned_Pipes(const std::vector<fs::path>& pipes);

// Removes the pipes whose names begin so, and on which nobody has listened for a while: those of
// suites that were killed with the bridge that started them.
void Sweep_Abandoned_Pipes(std::string_view namePrefix);

}  // namespace kiv::qzcalc
