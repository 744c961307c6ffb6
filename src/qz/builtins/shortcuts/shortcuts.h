// The shortcuts of the desktop, the start-up folder and the programs menu.
//
// A folder is a path, or one of "USER_DESKTOP", "USER_STARTUP", "USER_PROGRAMS" and their
// "ALLUSERS_" forms in any case. A link's name may leave out ".lnk".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/shortcut.h"

namespace kiv {

// Registers CONSULTAR_ATAJOS, PONER_ATAJO, ELIMINAR_ATAJO and EJECUTAR_ATAJO.
void Install_Shortcut_Builtins();

struct ListedShortcut {
  std::string name;  // from the folder on
  Shortcut link;
};

// Those that can be read, subfolders included. It also takes "USER", "ALLUSERS" and "ALL".
std::vector<ListedShortcut> Shortcut_Query(std::string_view folder);

// Without a directory the target's own is taken; without an icon an existing link keeps its own.
WinError Shortcut_Create(std::string_view folder, std::string_view name, Shortcut link);
WinError Shortcut_Delete(std::string_view folder, std::string_view name);
WinError Shortcut_Run(std::string_view folder, std::string_view name);

}  // namespace kiv
