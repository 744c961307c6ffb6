#include "kivd/daemon_registry.h"

#include "kivd/daemon_log.h"
#include "qz/base/schedules/daemon_settings.h"
#include "qz/base/text.h"

namespace kiv::kivd {
namespace {

[[noreturn]] void Fail() { Daemon_Fatal(WinError::AccessDenied, "Accessing Registry Data Base"); }

}  // namespace

DaemonRegistry::DaemonRegistry(std::string key) : key_(std::move(key)) {
  Daemon_Log("Opening Registry Key :\n\t\t    Key Name: {}\n", key_);
  if (!settings::Create_Key(key_)) Fail();
}

bool DaemonRegistry::Set_Value(std::string_view name, std::string_view text) {
  if (daemon_settings::Read_Text(key_, name) == text) return true;
  Daemon_Log("Setting New Registry Value:\n\t\t    Value Name:{}\n\t\t    Value :{}\n", name, text);
  if (!daemon_settings::Write_Text(key_, name, text)) Fail();
  return false;
}

bool DaemonRegistry::Get_Value(std::string_view name, std::string& text) const {
  const auto stored = daemon_settings::Read_Text(key_, name);
  if (!stored) {
    Daemon_Log("Getting Registry Value:\n\t\t    Value_name : {}\n\t\t    Resulting Error : {}\n",
               name, Number_Of(WinError::FileNotFound));
  } else if (*stored != text) {
    text = *stored;
    Daemon_Log("Getting Registry Value:\n\t\t    Value_name : {}\n\t\t    Diff-Value : {}\n", name,
               text);
  }
  return stored.has_value();
}

void DaemonRegistry::Delete_Value(std::string_view name) {
  Daemon_Log("Deleting Registry Value:\n\t\t    Value name : {}\n", name);
  settings::Delete_Value(key_, name);
}

void DaemonRegistry::Delete_Key_Tree() {
  std::vector<std::string> names = settings::Subkeys(key_);
  names.push_back(key_);
  for (const std::string& name : names)
    Daemon_Log("Deleting Registry Key:\n\t\t    Key Name : {}\n", name);
  settings::Delete_Tree(key_);
}

std::vector<DaemonRegistry::Entry> DaemonRegistry::Values_Like(std::string_view prefix) const {
  std::vector<Entry> entries;
  for (const settings::Value& value : settings::Values(key_)) {
    if (value.name.starts_with(prefix))
      entries.push_back({value.name, std::string(Until_Nul(value.data))});
  }
  return entries;
}

std::string DaemonRegistry::List_Values() const {
  std::string list;
  for (const auto& [name, text] : Values_Like("")) list += fmt::format("  {}: {}\n", name, text);
  Daemon_Log("Getting Registry Content:\n\t\t    Values : {}\n", list);
  return list;
}

}  // namespace kiv::kivd
