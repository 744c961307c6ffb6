// Whoever may change an installation may have to put back a move that another user's launcher or
// main program left half done, roll back what it installed, or rotate its backsteps: what the
// updaters make in the installation may be entered, read and written by those who may write the
// installation's folder, and read by those who may read it. The launcher sets its umask so; the
// main program, whose umask is the application's, gives each thing that it makes there these bits
// itself, and a start gives them to what an earlier start under a narrower umask left.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string_view>

#include "platform/file.h"

namespace kiv {

// The bits for reading, entering and writing that the installation's base folder, as programs
// write its path, gives its group and all others, where it lets either of them write; 0 where
// only its owner may change the installation, whose umask then holds.
mode_t Installation_Bits(std::string_view baseDirectory);

// Whether this user may give the installation's bits to what `status` tells of: a folder or a file
// of this user's own, not a second name of another file, which another user who may write the
// installation could have put at the name of what was made.
bool Is_Own_Entry(const struct stat& status);

// Adds the bits to what was made, beside what the umask left: all of them to a folder, those for
// reading and writing to a file. An entry of another user is left as it is.
void Share_With_Installation(const fs::path& made, mode_t bits);

// Create_Directory_Path, where each folder that it makes is shared so.
WinError Create_Shared_Directory_Path(std::string_view path, mode_t bits);

}  // namespace kiv
