// What a daemon is told on its command line:
//   kivd <switches> <time> <service name> <directory> <program> <arguments...>
#pragma once

#include <optional>
#include <span>
#include <string>

namespace kiv::kivd {

enum Switch : unsigned {
  L_SWITCH_STOP = 1,
  L_SWITCH_TEST = 2,
  L_SWITCH_ONCE = 4,
  L_SWITCH_HOLRUN = 8,
  L_SWITCH_RESTART = 16,
  L_SWITCH_SHOWREG = 32,
  L_SWITCH_UNREGIS = 64,
  L_SWITCH_DOWN = 128,
};

inline constexpr std::string_view kRunValuePrefix = "CorvaneDaemonProgram-";

// Stands for the daemon that is registered for a directory.
inline constexpr std::string_view kAnyService = "*";

struct Daemon_Parameters {
  unsigned switches = 0;
  std::string startTime;
  std::string serviceName;
  std::string startDirectory;
  std::string program;
  std::string programArguments;

  bool Has(unsigned anyOf) const { return (switches & anyOf) != 0; }

  // The letters of the switches that are kept from one run to the next.
  std::string KeptSwitches() const;
  // How the command names the daemon: as the registry keeps it, or as a person reads it.
  enum class PathForm { Stored, Shown };
  // What starts this daemon again at log-in.
  std::string RunCommand(PathForm form) const;
};

// Each argument is one token, whatever it holds. A single argument is taken as a whole line.
// Nothing when a required token is missing.
std::optional<Daemon_Parameters> Parse_Daemon_Command_Line(std::span<const std::string> arguments);

// The name under which the Run command is stored; a long one is shortened with a hash.
std::string Run_Value_Name(std::string_view serviceName);
std::string Service_In_Run_Command(std::string_view command);
// A stored Run command as a person reads it, the daemon named by its Linux path.
std::string Shown_Run_Command(std::string_view command);

std::string Format_Parameters(const Daemon_Parameters& parameters);
// What a command line that was not evaluated gets: a refusal, then the usage.
std::string_view Usage_Text();
// The usage alone, for --help.
std::string_view Help_Text();

}  // namespace kiv::kivd
