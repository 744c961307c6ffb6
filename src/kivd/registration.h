// A daemon's registration: its parameters under its own key, and the command that starts it again
// at log-in, which is kept both in the Run key and as an autostart entry of the desktop.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

#include "kivd/daemon_registry.h"
#include "kivd/parameters.h"

namespace kiv::kivd {

class Registration {
 public:
  explicit Registration(Daemon_Parameters parameters);

  const Daemon_Parameters& Parameters() const { return parameters_; }
  std::int32_t LastHandled() const;

  void Store_Daemon();
  // Reads everything anew. False when the daemon is no longer registered.
  bool Load_Daemon();
  void Mark_Event_Done(std::int32_t occurrence, std::time_t now);
  // True when the clock shows a time before the minute in which the last occurrence was handled,
  // by a week at most.
  bool Clock_Before_Last_Handling(std::time_t now) const;
  void Delete_Daemon();

 private:
  void LoadSwitches();

  Daemon_Parameters parameters_;
  DaemonRegistry runKey_;
  DaemonRegistry ownKey_;
  std::string runCommand_;
  std::string switchLetters_;
  std::string lastExecuted_;
  std::string lastExecutedFlag_ = "  -1";
};

void Delete_All_Daemons();
std::string List_Daemons();

// The first daemon whose kivd lies in that directory.
std::optional<std::string> Find_Service_By_Directory(std::string_view directory);

}  // namespace kiv::kivd
