// After a new version is in place, the program files that it no longer has.
#pragma once

#include <string>
#include <vector>

#include "qz/base/updates/file_list.h"
#include "runkiv/run_kiv.h"

namespace kiv::runkiv {

// The files that an update put in place, by their names under the base directory.
FileList Delivered_Files(const CRunKiv& run, const std::vector<fs::path>& targets);

// Moves into the newest backstep generation the programs and libraries of the objetos folder, and
// all files of its subfolders, that the list does not name. What the same update delivered is
// never junk. Links are not followed.
void Remove_Junk_Files(const CRunKiv& run, const FileList& version, const FileList& delivered);

// What the update delivered that the list does not name, and that would so be taken for junk. A
// list that leaves out any of it is damaged.
std::vector<std::string> Left_Out_Of_List(const CRunKiv& run, const FileList& version,
                                          const FileList& delivered);

}  // namespace kiv::runkiv
