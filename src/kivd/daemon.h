// The running side of a daemon. All it needs from one minute to the next is in its registration,
// so a restarted daemon goes on where the last one stopped and handles no occurrence twice.
#pragma once

#include "kivd/registration.h"
#include "kivd/schedule.h"
#include "kivd/started_programs.h"
#include "platform/instance_lock.h"

namespace kiv::kivd {

class Daemon {
 public:
  explicit Daemon(Registration& registration) : registration_(registration) {}

  // Stores a new definition. What is already due is not acted on. False for a bad schedule.
  bool Define(std::time_t now);

  // False when another daemon serves the same name.
  bool Signal_Daemon_Running();

  // One minute's work. False when the daemon is to end.
  bool Cycle(std::time_t now);

  // Between the minutes. True when a signal asks the daemon to end.
  bool Wait_For_End_Signal(std::chrono::milliseconds limit) {
    return started_.Wait_For_End_Signal(limit);
  }

 private:
  Evaluation Evaluate(std::time_t now);
  std::optional<WindowAddress> Program_Is_Running() const;
  void Run_Scheduled_Program();
  void Stop_Program(WindowAddress window) const;

  Registration& registration_;
  InstanceLock runningFlag_;
  StartedPrograms started_;
  int lastKind_ = -1;
};

}  // namespace kiv::kivd
