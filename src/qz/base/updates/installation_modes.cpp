#include "qz/base/updates/installation_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "platform/disk.h"
#include "platform/paths.h"
#include "qz/base/directories.h"

namespace kiv {

bool Is_Own_Entry(const struct stat& status) {
  if (status.st_uid != geteuid()) return false;
  return S_ISDIR(status.st_mode) || (S_ISREG(status.st_mode) && status.st_nlink == 1);
}

mode_t Installation_Bits(std::string_view baseDirectory) {
  struct stat folder {};
  if (stat(Native_Path(baseDirectory).c_str(), &folder) != 0) return 0;
  // Write bits alone would let the group write a folder that it may not enter, nor list.
  if ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return 0;
  return folder.st_mode & (S_IRWXG | S_IRWXO);
}

void Share_With_Installation(const fs::path& made, mode_t bits) {
  if (bits == 0) return;
  // Through a descriptor of the entry itself: between a look at the path and a change by the path,
  // another user who may write the installation could put a link there to a file of this user's.
  struct stat found {};
  if (lstat(made.c_str(), &found) != 0) return;
  Descriptor entry;
  if (S_ISDIR(found.st_mode)) {
    entry = Open_Folder(made, O_NOFOLLOW);
  } else if (File file; !Failed(Open_Side_File(file, made, O_RDONLY))) {
    entry = std::move(file);
  }
  // Nor to a second name of another file of this user's, which would get the bits too.
  struct stat own {};
  if (!entry.IsOpen() || fstat(entry.Get(), &own) != 0 || !Is_Own_Entry(own)) return;
  // A file is entered by nobody, nor run.
  if (!S_ISDIR(own.st_mode)) bits &= ~(S_IXUSR | S_IXGRP | S_IXOTH);
  if ((own.st_mode & bits) == bits) return;
  fchmod(entry.Get(), (own.st_mode & ALLPERMS) | bits);
}

WinError Create_Shared_Directory_Path(std::string_view path, mode_t bits) {
  std::vector<fs::path> missing;
  std::error_code ignored;
  for (fs::path folder = Native_Path(path);
       folder.has_relative_path() && !fs::exists(fs::symlink_status(folder, ignored));
       folder = folder.parent_path())
    missing.push_back(folder);
  const WinError error = Create_Directory_Path(path, /*includingLastPart=*/true);
  for (const fs::path& folder : missing) Share_With_Installation(folder, bits);
  return error;
}

}  // namespace kiv
