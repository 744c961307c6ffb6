#include "kivd/registration.h"

#include <fmt/chrono.h>

#include <cstdio>

#include "kivd/daemon_log.h"
#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/shortcut.h"
#include "qz/base/clock.h"
#include "qz/base/local_time.h"
#include "qz/base/path_names.h"
#include "qz/base/schedules/daemon_settings.h"

namespace kiv::kivd {
namespace {

using daemon_settings::kDownSwitch;
using daemon_settings::kSwitches;

constexpr std::string_view kStartTime = "StartTime";
constexpr std::string_view kLastExecuted = "LastExecuted";
constexpr std::string_view kLastExecutedFlag = "LastExecutedFlag";

constexpr std::pair<std::string_view, std::string Daemon_Parameters::*> kStoredTexts[] = {
    {daemon_settings::kServiceName, &Daemon_Parameters::serviceName},
    {"StartDirectory", &Daemon_Parameters::startDirectory},
    {daemon_settings::kProgram, &Daemon_Parameters::program},
    {"ProgramArguments", &Daemon_Parameters::programArguments},
};

DaemonRegistry Run_Key() {
  return DaemonRegistry(settings::User_Key(R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Run)"));
}

fs::path Autostart_File(std::string_view runValueName) {
  return User_Shortcut_Folder(ShortcutFolder::Startup) /
         fmt::format("kivd-{}.desktop", Hashed_File_Name(Ansi_Upper(runValueName)));
}

void Write_Autostart_Entry(const std::string& serviceName) {
  const fs::path file = Autostart_File(Run_Value_Name(serviceName));
  const std::string arguments[] = {"R", "00:00", serviceName};
  std::error_code ignored;
  fs::create_directories(file.parent_path(), ignored);
  const WinError error = Write_Shortcut(file, {.target = From_Utf8(Executable_Path().native()),
                                               .arguments = Join_Command_Line(arguments),
                                               .description = serviceName});
  if (Failed(error)) Daemon_Fatal(error, "Accessing Registry Data Base");
}

void Delete_Run_Value(DaemonRegistry& runKey, std::string_view name) {
  runKey.Delete_Value(name);
  std::error_code ignored;
  fs::remove(Autostart_File(name), ignored);
}

}  // namespace

Registration::Registration(Daemon_Parameters parameters)
    : parameters_(std::move(parameters)),
      runKey_(Run_Key()),
      ownKey_(daemon_settings::Key(parameters_.serviceName)),
      runCommand_(parameters_.RunCommand(Daemon_Parameters::PathForm::Stored)),
      switchLetters_(parameters_.KeptSwitches()) {
  const std::string longName = fmt::format("{}{}", kRunValuePrefix, parameters_.serviceName);
  if (longName != Run_Value_Name(parameters_.serviceName)) Delete_Run_Value(runKey_, longName);
}

std::int32_t Registration::LastHandled() const {
  return static_cast<std::int32_t>(std::strtol(lastExecutedFlag_.c_str(), nullptr, 10));
}

void Registration::Store_Daemon() {
  runKey_.Set_Value(Run_Value_Name(parameters_.serviceName), runCommand_);
  Write_Autostart_Entry(parameters_.serviceName);
  if (ownKey_.Set_Value(kStartTime, parameters_.startTime)) {
    ownKey_.Get_Value(kLastExecuted, lastExecuted_);
  } else {
    ownKey_.Set_Value(kLastExecuted, "");
    ownKey_.Set_Value(kLastExecutedFlag, "-1");
  }
  for (const auto& [name, text] : kStoredTexts) ownKey_.Set_Value(name, parameters_.*text);
  ownKey_.Set_Value(kSwitches, switchLetters_);
}

bool Registration::Load_Daemon() {
  if (!runKey_.Get_Value(Run_Value_Name(parameters_.serviceName), runCommand_) ||
      !ownKey_.Get_Value(kStartTime, parameters_.startTime)) {
    return false;
  }
  for (const auto& [name, text] : kStoredTexts) ownKey_.Get_Value(name, parameters_.*text);
  ownKey_.Get_Value(kLastExecuted, lastExecuted_);
  ownKey_.Get_Value(kLastExecutedFlag, lastExecutedFlag_);
  LoadSwitches();
  return true;
}

void Registration::LoadSwitches() {
  ownKey_.Get_Value(kSwitches, switchLetters_);
  auto take = [&](char letter, Switch bit) {
    parameters_.switches &= ~bit;
    if (switchLetters_.find(letter) != switchLetters_.npos) parameters_.switches |= bit;
  };
  take('A', L_SWITCH_HOLRUN);
  take('O', L_SWITCH_ONCE);
  take(kDownSwitch, L_SWITCH_DOWN);
  // The order to stop holds for this run only.
  if (std::erase(switchLetters_, kDownSwitch) > 0) ownKey_.Set_Value(kSwitches, switchLetters_);
}

void Registration::Mark_Event_Done(std::int32_t occurrence, std::time_t now) {
  Daemon_Log("Setting last executed time :\n");
  ownKey_.Set_Value(kLastExecuted, fmt::format("{:%Y/%m/%d %H:%M:%S}", Local_Time_Parts(now)));
  ownKey_.Set_Value(kLastExecutedFlag, std::to_string(occurrence));
}

bool Registration::Clock_Before_Last_Handling(std::time_t now) const {
  std::tm handled{};
  if (std::sscanf(lastExecuted_.c_str(), "%d/%d/%d %d:%d", &handled.tm_year, &handled.tm_mon,
                  &handled.tm_mday, &handled.tm_hour, &handled.tm_min) != 5) {
    return false;
  }
  handled.tm_year -= kTmFirstYear;
  handled.tm_mon -= 1;
  std::tm shown = Local_Time_Parts(now);
  shown.tm_sec = 0;
  // On the wall clock, as the schedule counts, so that the hour repeated at the end of summer time
  // is behind too.
  const std::int64_t behind = (timegm(&handled) - timegm(&shown)) / kSecondsPerMinute;
  constexpr std::int64_t kMinutesPerWeek = 7 * kHoursPerDay * kMinutesPerHour;
  return behind > 0 && behind <= kMinutesPerWeek;
}

void Registration::Delete_Daemon() {
  Delete_Run_Value(runKey_, Run_Value_Name(parameters_.serviceName));
  ownKey_.Delete_Key_Tree();
}

void Delete_All_Daemons() {
  DaemonRegistry runKey = Run_Key();
  for (const auto& value : runKey.Values_Like(kRunValuePrefix)) {
    Daemon_Log(
        "Deleting Registry Value Like:\n\t\t    Value name : {}\n\t\t    Value Name deleted : {}\n",
        kRunValuePrefix, value.name);
    Delete_Run_Value(runKey, value.name);
  }
  DaemonRegistry(daemon_settings::Root_Key()).Delete_Key_Tree();
}

std::string List_Daemons() {
  std::string list;
  for (const auto& value : Run_Key().Values_Like(kRunValuePrefix)) {
    const std::string service = Service_In_Run_Command(value.text);
    list += fmt::format("\n[{}]\nc: <{}>\nKey Values.\n{}", service, Shown_Run_Command(value.text),
                        DaemonRegistry(daemon_settings::Key(service)).List_Values());
  }
  Daemon_Log("Getting Registry Content Like:\n\t\t    Value_name : {}\n\t\t    Values : {}\n",
             kRunValuePrefix, list);
  return list;
}

std::optional<std::string> Find_Service_By_Directory(std::string_view directory) {
  const std::string prefix = Add_Backslash(Program_Path(Native_Path(directory)));
  for (const auto& value : Run_Key().Values_Like(kRunValuePrefix)) {
    if (Equal_Ignoring_Case(value.text.substr(0, prefix.size()), prefix)) {
      return Service_In_Run_Command(value.text);
    }
  }
  return std::nullopt;
}

}  // namespace kiv::kivd
