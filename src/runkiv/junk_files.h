// After a new version is in place, the program files that it no longer has.
#pragma once

#include "qz/base/updates/file_list.h"
#include "runkiv/run_kiv.h"

namespace kiv::runkiv {

// Moves into the newest backstep generation the programs and libraries of the objetos folder, and
// all files of its subfolders, that the list does not name. Links are not followed.
void Remove_Junk_Files(const CRunKiv& run, const FileList& version);

}  // namespace kiv::runkiv
