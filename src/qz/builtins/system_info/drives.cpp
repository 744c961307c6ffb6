#include "qz/builtins/system_info/drives.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <mntent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/file.h"
#include "qz/base/directories.h"
#include "qz/base/path_names.h"

namespace kiv {
namespace {

constexpr std::string_view kRemoteTypes[] = {"nfs",  "nfs4", "cifs",       "smb3",
                                             "ceph", "9p",   "fuse.sshfs", "fuse.glusterfs"};

struct Drive {
  std::string type;
  bool remote = false;
};

// By mount point, so a folder comes before those inside it. The kernel's own file systems and the
// images of packaged programs are no drives.
std::map<fs::path, Drive> Mounted_Drives() {
  std::map<fs::path, Drive> drives;
  std::FILE* mounts = setmntent("/proc/self/mounts", "re");
  if (mounts == nullptr) return drives;
  while (const mntent* mount = getmntent(mounts)) {
    const fs::path root = mount->mnt_dir;
    const std::string_view type = mount->mnt_type;
    const bool remote = std::ranges::count(kRemoteTypes, type) > 0;
    const bool onDisk = std::string_view(mount->mnt_fsname).starts_with("/dev/") || type == "zfs";
    std::error_code ignored;
    if (remote || root == "/" ||
        (onDisk && type != "squashfs" && fs::is_directory(root, ignored))) {
      drives[root] = {std::string(type), remote};
    }
  }
  endmntent(mounts);
  return drives;
}

std::string Root_Name(const fs::path& root) { return Add_Backslash(Program_Path(root)); }

bool Is_Removable(const fs::path& root) {
  return root.native().starts_with("/media/") || root.native().starts_with("/run/media/");
}

bool Takes_A_File(const fs::path& root) {
  const fs::path probe = root / fmt::format("d_{}.tmp", getpid());
  File file;
  if (Failed(file.Open(probe, O_RDWR | O_CREAT | O_EXCL, 0600))) return false;
  unlink(probe.c_str());
  return true;
}

bool Lies_Under(const fs::path& path, const fs::path& root) {
  return std::ranges::mismatch(root, path).in1 == root.end();
}

}  // namespace

std::vector<std::string> List_Local_Drives(bool withRemote) {
  std::vector<std::string> roots;
  for (const auto& [root, drive] : Mounted_Drives()) {
    if (drive.remote ? withRemote : !Is_Removable(root) && Takes_A_File(root)) {
      roots.push_back(Root_Name(root));
    }
  }
  return roots;
}

Collected SysInfo_Drives(SysInfoTable& table) {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  std::vector<std::string> names;
  int measured = 0;
  for (const auto& [root, drive] : Mounted_Drives()) {
    names.push_back(Program_Path(root));
    if (Lies_Under(current, root)) {
      table.AddText("hd_cur_drive", Root_Name(root));
      table.AddText("hd_name_file_system_cur_drive", drive.type);
    }
    const fs::space_info space = fs::space(root, error);
    if (error) continue;
    ++measured;
    table.AddText(fmt::format("hd_drive{}", measured), Root_Name(root));
    table.AddText(fmt::format("hd_total_space{}", measured), std::to_string(space.capacity / 1024));
    table.AddText(fmt::format("hd_free_space{}", measured), std::to_string(space.free / 1024));
  }
  if (!names.empty()) table.AddText("hd_drives", fmt::format("{}", fmt::join(names, ";")));
  table.AddText("hd_num_total_drives", std::to_string(measured));
  table.AddText("hd_cur_path", Get_Current_Dir());
  return Collected::Whole;
}

}  // namespace kiv
