#include "qz/builtins/shortcuts/shortcuts.h"

#include <optional>

#include "platform/code_page.h"
#include "qz/base/path_names.h"

namespace kiv {
namespace {

constexpr std::string_view kOneUser = "USER";
constexpr std::string_view kAllUsers = "ALLUSERS";

constexpr std::pair<std::string_view, ShortcutFolder> kFolderNames[] = {
    {"_DESKTOP", ShortcutFolder::Desktop},
    {"_STARTUP", ShortcutFolder::Startup},
    {"_PROGRAMS", ShortcutFolder::Programs},
};

// All users share no desktop, so theirs is the user's, and so is the profile around it.
std::optional<fs::path> Profile_Folder(std::string_view folder) {
  const std::string name = Ansi_Upper(folder);
  const fs::path profile = User_Shortcut_Folder(ShortcutFolder::Desktop).parent_path();
  if (name == kOneUser || name == kAllUsers) return profile;
  if (name == "ALL") return profile.parent_path();
  return std::nullopt;
}

fs::path Link_Folder(std::string_view folder) {
  const std::string name = Ansi_Upper(folder);
  for (const auto& [suffix, known] : kFolderNames) {
    if (!name.ends_with(suffix)) continue;
    const std::string owner = name.substr(0, name.size() - suffix.size());
    if (owner == kOneUser) return User_Shortcut_Folder(known);
    if (owner == kAllUsers)
      return Common_Shortcut_Folder(known).value_or(User_Shortcut_Folder(known));
  }
  std::error_code ignored;
  return fs::absolute(folder.empty() ? "." : Native_Path(folder), ignored);
}

std::optional<fs::path> Link_File(std::string_view folder, std::string_view name) {
  if (name.empty() || Profile_Folder(folder)) return std::nullopt;
  return Shortcut_File(Add_Backslash(Program_Path(Link_Folder(folder))).append(name));
}

}  // namespace

std::vector<ListedShortcut> Shortcut_Query(std::string_view folder) {
  const fs::path top = Profile_Folder(folder).value_or(Link_Folder(folder));
  std::vector<ListedShortcut> listed;
  for (const fs::path& file : List_Shortcuts(top)) {
    if (auto link = Read_Shortcut(file)) {
      listed.push_back({Shortcut_Name(file.lexically_relative(top)), std::move(*link)});
    }
  }
  return listed;
}

WinError Shortcut_Create(std::string_view folder, std::string_view name, Shortcut link) {
  const auto file = Link_File(folder, name);
  if (!file || link.target.empty()) return WinError::InvalidName;
  std::error_code error;
  fs::create_directories(file->parent_path(), error);
  if (error) return WinError::PathNotFound;

  if (link.directory.empty()) link.directory = Dir_Part(link.target);
  if (link.icon.empty()) link.icon = Read_Shortcut(*file).value_or(Shortcut{}).icon;
  return Write_Shortcut(*file, link);
}

WinError Shortcut_Delete(std::string_view folder, std::string_view name) {
  const auto file = Link_File(folder, name);
  if (!file) return WinError::InvalidName;
  std::error_code error;
  if (fs::remove(*file, error)) return WinError::None;
  return error ? Win_Error(error.value()) : WinError::FileNotFound;
}

WinError Shortcut_Run(std::string_view folder, std::string_view name) {
  const auto file = Link_File(folder, name);
  return file ? Run_Shortcut(*file) : WinError::InvalidName;
}

}  // namespace kiv
