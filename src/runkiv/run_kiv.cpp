#include "runkiv/run_kiv.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/file.h"
#include "platform/log_opening.h"
#include "platform/paths.h"
#include "qz/base/directories.h"
#include "qz/base/file_operations.h"
#include "qz/base/path_names.h"
#include "qz/base/text.h"
#include "qz/base/updates/file_list.h"
#include "qz/base/updates/installation_lock.h"
#include "qz/base/updates/installation_modes.h"

namespace kiv::runkiv {
namespace {

constexpr std::string_view kCurrentVersion = R"(objetos\cur.ver)";
constexpr std::string_view kVersionBeingUpdated = R"(versions\applying.ver)";
constexpr size_t kLongestLogEntry = 2048;

std::string Get_Ddir_Value(std::string_view line) {
  constexpr std::string_view kSetting = "ddir=";
  for (const std::string& word : Split_Command_Line(line)) {
    const size_t at = word.find(kSetting);
    if (at == word.npos) continue;
    std::string value = word.substr(at + kSetting.size());
    if (!value.starts_with('\'')) return value;
    // Single quotes group too, though they do not make one word.
    const std::string_view quoted = line.substr(line.find('\'', line.find(kSetting)) + 1);
    return std::string(quoted.substr(0, quoted.find('\'')));
  }
  return Program_Path(Executable_Path().parent_path());
}

// The umask that the launcher was started with, which the programs that it starts get.
mode_t Users_Mask() {
  static const mode_t mask = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
  }();
  return mask;
}

// Whoever may change the installation may have to put back a move that a launcher of another user
// left half done, and writes the same log: what the launcher makes in the installation may be
// written by those who may write the installation's folder, as the lock file may.
mode_t Installations_Mask(const std::string& base) {
  return Users_Mask() & ~Installation_Bits(base);
}

std::string Parent_Of(std::string_view directory) {
  const size_t last = directory.find_last_of(kPathSeparators);
  return std::string(last == directory.npos ? "." : directory.substr(0, last));
}

}  // namespace

UsersMask::UsersMask() : launchers_(umask(Users_Mask())) {}
UsersMask::~UsersMask() { umask(launchers_); }

CRunKiv::CRunKiv(std::string_view commandLine, std::string startDirectory)
    : commandLine_(Ansi_Lower(commandLine)),
      startDirectory_(std::move(startDirectory)),
      ddir_(Get_Ddir_Value(commandLine_)),
      baseDirectory_(Parent_Of(ddir_)) {
  if (startDirectory_.empty()) startDirectory_ = UnderBase("inicio");
  Find_Update_Directory();
  umask(Installations_Mask(baseDirectory_));

  const std::string logDirectory = UnderBase(R"(maestros\hoy)");
  Create_Directory_Path(logDirectory, true);
  const bool logIsShared = Is_Directory(logDirectory);
  logFile_ = (logIsShared ? logDirectory : startDirectory_) + "\\qz.log";
  Launcher_Log(
      "\n[Linea_comandos = {}]\n[Dir_trabajo = {}]\n[Dir_base = {}]\n[Nombre_app = {}]\n"
      "[Dir_actualizacion = {}].",
      commandLine, Linux_Path(startDirectory_), Linux_Path(baseDirectory_),
      Linux_Path(ProgramPath()), Linux_Path(updateDirectory_));
  // An earlier start under a narrower umask may have left them so that the installation's other
  // users can neither enter them nor write the log, for good: its user's next start mends them.
  if (logIsShared) {
    const mode_t shared = Installation_Bits(baseDirectory_);
    for (const std::string_view entry : {"maestros", R"(maestros\hoy)", R"(maestros\hoy\qz.log)"})
      Share_With_Installation(Native_Path(UnderBase(entry)), shared);
  }
}

// kiv's updater leaves the update in the folder of the version without the blanks at its end, as
// the systems that installations came from name that folder.
void CRunKiv::Find_Update_Directory() {
  currentVersion_ = Trim_Right(Read_Marker_Line(
      Marker_Exists(kVersionBeingUpdated) ? kVersionBeingUpdated : kCurrentVersion));
  updateDirectory_ = UnderBase("versions\\" + currentVersion_);
}

std::string CRunKiv::Read_Marker_Line(std::string_view relative) const {
  const std::string text = Read_Whole_File(Native_Path(UnderBase(relative))).value_or("");
  return text.substr(0, text.find_first_of("\r\n"));
}

bool CRunKiv::Marker_Exists(std::string_view relative) const {
  return Path_Exists(UnderBase(relative));
}

bool CRunKiv::Remove_Marker_File(std::string_view relative) const {
  const std::string path = UnderBase(relative);
  const int deleteError = Delete_Files(path, /*clear=*/true, /*recursive=*/false);
  if (deleteError == 0) {
    Launcher_Log("Archivo de marca fue borrado. [Archivo = {}].", path);
    return true;
  }
  const std::string aside = fmt::format("{}.{}", path, Format_File_Time(std::time(nullptr)));
  const int renameError = Tree_Copy(path, aside, {.mode = FileOperation::Move, .clear = true});
  if (renameError == 0) {
    Launcher_Log("Archivo de marca fue renombrado. [Archivo_origen = {}] [Archivo_destino = {}].",
                 path, aside);
  } else {
    Launcher_Log(
        "Error renombrando archivo de marca. [Error = {}({})] [Archivo_origen = {}] "
        "[Archivo_destino = {}].",
        renameError, deleteError, path, aside);
  }
  return renameError == 0;
}

bool CRunKiv::BeginUpdate() const {
  return !Failed(
      Replace_File(Native_Path(UnderBase(kVersionBeingUpdated)), currentVersion_ + "\r\n"));
}

void CRunKiv::EndUpdate() const { Remove_Path(UnderBase(kVersionBeingUpdated)); }

bool CRunKiv::UpdateBegun() const { return Marker_Exists(kVersionBeingUpdated); }

bool CRunKiv::Launch(Process& process, int installation) const {
  Launcher_Log(
      "Ejecutando aplicacion.\n[Nombre_app = {}]\n[Dir_trabajo = {}]\n [Linea_comandos = {}].",
      Linux_Path(ProgramPath()), Linux_Path(startDirectory_), commandLine_);
  Command command = Command_For(ProgramPath(), commandLine_, startDirectory_);
  command.detached = true;
  if (installation >= 0) {
    command.passed = installation;
    command.environment.push_back(fmt::format("{}={}", kPassedInstallationLock, kPassedDescriptor));
  } else {
    command.environment.emplace_back(kPassedInstallationLock);
  }
  const UsersMask usersMask;
  return !Failed(process.Start(command));
}

void CRunKiv::WriteLogEntry(std::string_view message) const {
  const std::string entry = fmt::format("\nRUNKIV ({:016X}) {} : {}", getpid(),
                                        Format_File_Time(std::time(nullptr)), message);
  const File file(Open_Log(Native_Path(logFile_).c_str(), 0, 0666).descriptor);
  if (file.IsOpen()) file.Write(entry.substr(0, kLongestLogEntry));
}

bool Is_Program_Named(std::string_view path, std::string_view name) {
  const std::string file = Ansi_Lower(File_Name_Part(path));
  return file == name || file == fmt::format("{}.exe", name);
}

}  // namespace kiv::runkiv
