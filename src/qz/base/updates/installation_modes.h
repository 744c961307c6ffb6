// Whoever may change an installation may have to put back a move that another user's launcher or
// main program left half done, roll back what it installed, or rotate its backsteps: what the
// updaters make in the installation may be written by those who may write the installation's
// folder. The launcher sets its umask so; the main program, whose umask is the application's,
// gives each thing that it makes there these bits itself.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string_view>

#include "platform/file.h"

namespace kiv {

// The group and other write bits of the installation's base folder, as programs write its path.
mode_t Installation_Write_Bits(std::string_view baseDirectory);

// Whether this user may give the installation's bits to what `status` tells of: a folder or a file
// of this user's own, not a second name of another file, which another user who may write the
// installation could have put at the name of what was made.
bool Is_Own_Entry(const struct stat& status);

// Adds the bits to what was just made, beside what the umask left. An entry of another user is
// left as it is.
void Share_With_Installation(const fs::path& made, mode_t bits);

// Create_Directory_Path, where each folder that it makes is shared so.
WinError Create_Shared_Directory_Path(std::string_view path, mode_t bits);

}  // namespace kiv
