#include "kivd/parameters.h"

#include <fmt/format.h>

#include <vector>

#include "kivd/tokens.h"
#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/paths.h"
#include "qz/base/schedules/daemon_settings.h"

namespace kiv::kivd {
namespace {

constexpr std::string_view kRestartArguments = " R 00:00 ";
constexpr size_t kTokensBeforeArguments = 5;

struct SwitchName {
  Switch bit;
  char letter;
  std::string_view label;
};

constexpr SwitchName kSwitches[] = {
    {L_SWITCH_STOP, 'Q', "Q-L_SWITCH_STOP"},       {L_SWITCH_TEST, 'T', "T-L_SWITCH_TEST"},
    {L_SWITCH_ONCE, 'O', "E-L_SWITCH_ONCE"},       {L_SWITCH_HOLRUN, 'A', "A-L_SWITCH_HOLRUN"},
    {L_SWITCH_RESTART, 'R', "R-L_SWITCH_RESTART"}, {L_SWITCH_SHOWREG, 'V', "V-L_SWITCH_SHOWREG"},
    {L_SWITCH_UNREGIS, 'U', "U-L_SWITCH_UNREGIS"}, {L_SWITCH_DOWN, '\0', "D-L_SWITCH_DOWN"},
};

unsigned Parse_Switches(std::string_view letters) {
  unsigned switches = 0;
  for (const SwitchName& name : kSwitches) {
    if (Ansi_Upper(letters).find(name.letter) != std::string::npos) switches |= name.bit;
  }
  return switches;
}

// The five tokens, and then the program's arguments as one text.
std::vector<std::string> Tokens_Of(std::span<const std::string> arguments) {
  std::vector<std::string> tokens;
  if (arguments.size() == 1) {
    Tokens line(arguments.front());
    while (tokens.size() < kTokensBeforeArguments) tokens.emplace_back(line.Next_Token());
    tokens.emplace_back(line.Rest_Of_Line());
    return tokens;
  }
  tokens.assign(arguments.begin(), arguments.end());
  if (arguments.size() > kTokensBeforeArguments + 1) {
    tokens[kTokensBeforeArguments] = Join_Command_Line(arguments.subspan(kTokensBeforeArguments));
  }
  tokens.resize(kTokensBeforeArguments + 1);
  return tokens;
}

}  // namespace

std::string Daemon_Parameters::KeptSwitches() const {
  return fmt::format("{}{}", Has(L_SWITCH_HOLRUN) ? "A" : "", Has(L_SWITCH_ONCE) ? "O" : "");
}

std::string Daemon_Parameters::RunCommand(PathForm form) const {
  const char quote = serviceName.find('"') == serviceName.npos ? '"' : '\'';
  const std::string stored = fmt::format("{}{}{}{}{}", Program_Path(Executable_Path()),
                                         kRestartArguments, quote, serviceName, quote);
  return form == PathForm::Stored ? stored : Shown_Run_Command(stored);
}

std::optional<Daemon_Parameters> Parse_Daemon_Command_Line(std::span<const std::string> arguments) {
  const std::vector<std::string> tokens = Tokens_Of(arguments);
  // An option in the long form, as a person at a terminal may try one, is no word of switch
  // letters: the U of "--bogus" would remove every definition and end every daemon.
  if (tokens[0].starts_with("--")) return std::nullopt;
  Daemon_Parameters parameters{.switches = Parse_Switches(tokens[0]),
                               .startTime = Ansi_Lower(tokens[1]),
                               .serviceName = tokens[2]};
  if (!parameters.Has(L_SWITCH_UNREGIS) && (tokens[1].empty() || tokens[2].empty()))
    return std::nullopt;

  // A test needs no more than the name, but shows what else it was given.
  const bool defines = !parameters.Has(L_SWITCH_STOP | L_SWITCH_RESTART | L_SWITCH_SHOWREG |
                                       L_SWITCH_UNREGIS | L_SWITCH_TEST);
  if (defines && (tokens[3].empty() || tokens[4].empty())) return std::nullopt;
  parameters.startDirectory = tokens[3];
  parameters.program = tokens[4];
  parameters.programArguments = tokens[5];
  return parameters;
}

std::string Run_Value_Name(std::string_view serviceName) {
  constexpr size_t kLongestName = 80;
  constexpr size_t kKeptOfLongName = 60;
  constexpr size_t kHashShifts = 21;
  std::string name = fmt::format("{}{}", kRunValuePrefix, serviceName);
  if (name.size() <= kLongestName) return name;
  std::int32_t hash = 0;
  for (size_t i = 0; i < name.size(); ++i)
    hash ^= static_cast<signed char>(name[i]) << i % kHashShifts;
  return fmt::format("{}{}", name.substr(0, kKeptOfLongName), hash);
}

std::string Service_In_Run_Command(std::string_view command) {
  const size_t start = command.find(kRestartArguments);
  if (start == command.npos) return {};
  const std::string_view quoted = command.substr(start + kRestartArguments.size());
  return std::string(quoted.size() < 2 ? "" : quoted.substr(1, quoted.size() - 2));
}

std::string Shown_Run_Command(std::string_view command) {
  const size_t start = command.find(kRestartArguments);
  if (start == command.npos) return std::string(command);
  return Linux_Path(command.substr(0, start)) + std::string(command.substr(start));
}

std::string Format_Parameters(const Daemon_Parameters& parameters) {
  std::string text;
  for (const SwitchName& name : kSwitches) {
    if (parameters.Has(name.bit)) text += fmt::format("\tSwitch recognized {}\n", name.label);
  }
  auto add = [&](std::string_view name, std::string_view value) {
    text += fmt::format("\t\t{:<30}\t= {}\n", name, value);
  };
  add("StartTime", parameters.startTime);
  add("ServiceName", parameters.serviceName);
  add("DaemonSName", daemon_settings::Running_Flag(parameters.serviceName));
  add("StartDirectory", parameters.startDirectory);
  add("Program", parameters.program);
  add("ProgramArguments", parameters.programArguments);
  add(kRunValuePrefix, parameters.RunCommand(Daemon_Parameters::PathForm::Shown));
  add("Registry-Name", Run_Value_Name(parameters.serviceName));
  add("DaemonSwitches", parameters.KeptSwitches());
  return text;
}

namespace {

constexpr std::string_view kUsage =
    R"usage(Sorry, the execution command line was not successfully evaluated
Format: Kivd <switches> <time> "service name" "directory" "program" arguments
Where: <switches> can be any of the following : 
      A All days, ejm Kivd A 09:00 "inicio" "c:\" "c:\bin\prog" 
      E Run Once,
      R Restarting Defined Daemon, ejm kivd R 00:00 * (* means uses kivd directory)
      T Test -View Recognition,
      Q Stop Daemon Working, ejm kivd Q 0 "mercados finan"
      V View Registry content, ejm kivd V * *
      U Unregister all data, terminate all deamons
      D Get Down the program this time,
      N Normal definition, Update or launch

<time> can be any of the following :
      HH:MM for just one starting time, all days, or without hollidays (def)
      UP=day/HH:mm DOWN=day/HH:mm UP=.. for specific weekly days

Sample:  Kivd N "UP=monday/00:00 DOWN=twesday/23:00 UP=wednesday/11:00"
      "inicio" "c:\" "c:\bin\prog"
)usage";

}  // namespace

std::string_view Usage_Text() { return kUsage; }

std::string_view Help_Text() { return kUsage.substr(kUsage.find('\n') + 1); }

}  // namespace kiv::kivd
