/*
 * Walks the installation from its base directory, moves program files that neither of two lists
 * names into a backstep folder, and removes folders that are then empty. The recursive walk passes
 * on names relative to the base, joined with backslashes, and makes native paths of them only to
 * reach the disk. The test for what may be junk also serves the check for delivered files that a
 * list leaves out, so both judge a file alike. A copy, delete or folder removal that fails is
 * logged, and the walk goes on.
 */
#include "runkiv/junk_files.h"

#include <algorithm>

#include "platform/code_page.h"
#include "qz/base/directories.h"
#include "qz/base/file_operations.h"
#include "qz/base/path_names.h"
#include "qz/base/updates/backsteps.h"

namespace kiv::runkiv {
namespace {

// runkiv and kivd load their bodies, NAME.so, from beside themselves, and lists name only the
// programs: a body goes, or stays, with its program.
std::string Program_Of(std::string_view relative) {
  // `objetos\KIVD.so` gives `objetos\kivd`: the folder keeps its spelling, and the program's name
  // comes from this list.
  for (const std::string_view program : {"runkiv", "kivd"}) {
    if (Ansi_Lower(File_Name_Part(relative)) == fmt::format("{}.so", program))
      return fmt::format("{}{}", Dir_Prefix(relative), program);
  }
  return std::string(relative);
}

bool Names(const FileList& list, std::string_view relative) {
  return list.Find(relative) || list.Find(Program_Of(relative));
}

bool Is_Candidate(std::string_view relative, fs::file_status status) {
  if (!Ansi_Lower(relative).starts_with("objetos")) return false;
  // `objetos\x\a.txt` has two separators and is a candidate whatever its type; `objetos\a.txt` has
  // one and must pass the tests below.
  if (std::ranges::count(relative, '\\') > 1) return true;
  const std::string_view extension = Find_Extension(relative);
  const bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
  const bool isProgram = extension.starts_with(".exe") || extension.starts_with(".dll") ||
                         extension == ".so" || (extension.empty() && executable);
  // Directly in objetos, the launcher's program is no candidate, nor is its body, which Program_Of
  // turns into the program's name.
  return isProgram && !Is_Program_Named(Program_Of(relative), "runkiv");
}

void Set_Aside(const CRunKiv& run, const std::string& relative) {
  const std::string file = run.UnderBase(relative);
  const std::string copy = fmt::format("{}\\{}", Backstep_Path(run.BaseDirectory(), 1), relative);
  Create_Directory_Path(copy, false);
  // The original is deleted only once its copy has succeeded; if the copy fails, the file stays in
  // place.
  if (Failed(File_Operation(FileOperation::Copy, file, copy, /*clear=*/true))) {
    run.Launcher_Log(
        "Error respaldando archivo basura. [Archivo_origen = {}] [Archivo_Destino = {}].", file,
        copy);
  } else if (Failed(File_Operation(FileOperation::Delete, file, {}, /*clear=*/true))) {
    run.Launcher_Log("Error borrando archivo basura. [Archivo = {}].", file);
  } else {
    run.Launcher_Log("Archivo basura borrado. [Archivo = {}] [Archivo_backstep = {}].", file, copy);
  }
}

void Remove_If_Empty(const CRunKiv& run, const std::string& relative) {
  const std::string folder = run.UnderBase(relative);
  std::error_code ignored;
  // On an error is_empty gives false, so a folder that cannot be read is left alone.
  if (!fs::is_empty(Native_Path(folder), ignored)) return;
  if (const WinError error = File_Operation(FileOperation::RemoveDirectory, folder);
      Failed(error)) {
    run.Launcher_Log("Error borrando directorio basura. [Error = {}] [Dir = {}].", Number_Of(error),
                     folder);
  } else {
    run.Launcher_Log("Directorio basura borrado. [Dir = {}].", folder);
  }
}

fs::file_status Status_Of(const CRunKiv& run, const std::string& relative) {
  std::error_code ignored;
  // This describes a link itself, not its target, so callers see neither a folder nor a regular
  // file and pass it by. An error gives a status that fails both tests as well.
  return fs::symlink_status(Native_Path(run.UnderBase(relative)), ignored);
}

void Sweep(const CRunKiv& run, const FileList& version, const FileList& delivered,
           const std::string& folder) {
  std::vector<DirectoryEntry> entries;
  List_Directory_Files(run.UnderBase(folder), ListingKind::Both, entries);
  for (const DirectoryEntry& entry : entries) {
    // `folder` is empty for the base or ends in a backslash, so plain joining gives the relative
    // name.
    const std::string relative = folder + entry.name;
    if (!Ansi_Lower(relative).starts_with("objetos")) continue;
    const fs::file_status status = Status_Of(run, relative);
    if (fs::is_directory(status)) {
      // The contents go first, as only then can the folder prove empty. One that was empty before
      // goes too, even objetos itself.
      Sweep(run, version, delivered, relative + '\\');
      Remove_If_Empty(run, relative);
    } else if (fs::is_regular_file(status) && Is_Candidate(relative, status) &&
               !Names(version, relative) && !Names(delivered, relative)) {
      Set_Aside(run, relative);
    }
  }
}

}  // namespace

FileList Delivered_Files(const CRunKiv& run, const std::vector<fs::path>& targets) {
  const fs::path base = Native_Path(run.BaseDirectory());
  FileList delivered;
  for (const fs::path& target : targets) {
    // Compares the paths as text, without the disk: with base `/a/b`, `/a/b/objetos/x` gives
    // `objetos/x`, while `/a/c/x` gives `../c/x` and is skipped as outside the base.
    const fs::path relative = target.lexically_relative(base);
    if (!relative.empty() && *relative.begin() != "..")
      delivered.Merge({.name = Program_Path(relative)});
  }
  return delivered;
}

void Remove_Junk_Files(const CRunKiv& run, const FileList& version, const FileList& delivered) {
  Sweep(run, version, delivered, "");
}

std::vector<std::string> Left_Out_Of_List(const CRunKiv& run, const FileList& version,
                                          const FileList& delivered) {
  std::vector<std::string> leftOut;
  for (const FileListEntry& file : delivered.Entries()) {
    // A delivered file that is no longer on disk has no regular status and is not reported.
    const fs::file_status status = Status_Of(run, file.name);
    if (fs::is_regular_file(status) && Is_Candidate(file.name, status) &&
        !Names(version, file.name))
      leftOut.push_back(file.name);
  }
  return leftOut;
}

}  // namespace kiv::runkiv
