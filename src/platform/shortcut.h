// Shortcuts are ".desktop" files. Programs go on calling them ".lnk".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "platform/win_error.h"

namespace kiv {

// In Windows-1252; paths are program paths. The file holds them in their Linux form, and they come
// back as the program paths of the same files.
struct Shortcut {
  std::string target;
  std::string arguments;
  std::string directory;
  std::string description;
  std::string icon;

  bool operator==(const Shortcut&) const = default;
};

enum class ShortcutFolder { Desktop, Startup, Programs };

fs::path User_Shortcut_Folder(ShortcutFolder folder);

// The folder that serves all users. There is no such desktop.
std::optional<fs::path> Common_Shortcut_Folder(ShortcutFolder folder);

// The file for a link named with or without ".lnk", and the name by which programs know a file.
fs::path Shortcut_File(std::string_view programPath);
std::string Shortcut_Name(const fs::path& file);

// Those of a folder and its subfolders, in the order of their paths.
std::vector<fs::path> List_Shortcuts(const fs::path& folder);

// The file is made executable, as desktops require. Its folder must exist.
WinError Write_Shortcut(const fs::path& file, const Shortcut& shortcut);
std::optional<Shortcut> Read_Shortcut(const fs::path& file);

// Starts the target, detached and without DDIR, which belongs to the calling application.
WinError Run_Shortcut(const fs::path& file);

}  // namespace kiv
