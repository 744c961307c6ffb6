// The programs that the daemon starts. Each is collected as soon as it ends, so that none stays
// behind as a zombie while the daemon sleeps between its minutes. Single-threaded.
#pragma once

#include <chrono>
#include <vector>

#include "platform/process.h"

namespace kiv::kivd {

class StartedPrograms {
 public:
  // In a session of its own, so that it outlives the daemon.
  WinError Start(Command command);

  // Waits up to the limit for a signal that asks the daemon to end, and collects the programs
  // that end meanwhile. True, at once, when such a signal has come.
  bool Wait_For_End_Signal(std::chrono::milliseconds limit);

 private:
  void Collect_Ended();

  std::vector<Process> running_;
};

}  // namespace kiv::kivd
