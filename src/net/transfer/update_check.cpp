#include "net/transfer/update_check.h"

#include <algorithm>
#include <array>

#include "net/messages/program_thread.h"
#include "net/transfer/task_thread.h"
#include "platform/archives/archive_files.h"
#include "platform/code_page.h"
#include "qz/base/directories.h"
#include "qz/base/file_operations.h"
#include "qz/base/path_names.h"
#include "qz/base/start_configuration.h"
#include "qz/base/updates/backsteps.h"
#include "qz/base/updates/installation_modes.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

constexpr size_t kLongestVersion = 80;
constexpr std::string_view kNameSuffixes = "%@";

// What follows the mark in "name%remoteVersion@versionFile".
std::optional<std::string> Suffix_Of(std::string_view name, char mark) {
  const size_t position = name.find(mark);
  if (position == name.npos) return std::nullopt;
  return std::string(Copy_Until_In_Set(name.substr(position + 1), kNameSuffixes));
}

// File systems with coarse clocks may keep a time that is a second off.
bool Mta_Check_File_Time(const std::string& path, const HttpHead& remote) {
  const std::optional<std::time_t> time = Modification_Time(Native_Path(path));
  return time && std::abs(*time - *remote.lastModified) <= 1 &&
         static_cast<uint32_t>(File_Size(path)) == *remote.length;
}

void Journal_Log(const std::string& line) { Mta_Log("{}", line); }

// The windows of a module that has been replaced must not go on with its old code.
TreeProgress Update_Move_Callback(const std::string& target, WinError outcome) {
  if (!Failed(outcome)) Run_On_Program_Thread([target] { Drop_Module_File(target); });
  return TreeProgress::GoOn;
}

}  // namespace

UpdateCheck::UpdateCheck(const DirectoryCheck& request, HttpClient& client, bool& backstepsRotated)
    : client_(client), backstepsRotated_(backstepsRotated) {
  const std::string& agentBase = Start_Configuration().baseDirectory;
  const std::string name = Lower_Copy(request.version);
  const std::optional<std::string> otherVersionFile = Suffix_Of(name, '@');
  base_ = request.directory.empty() ? agentBase
                                    : std::string(Trim_Right(request.directory, kPathSeparators));
  directory_ = Copy_Until_In_Set(name, kNameSuffixes);
  versionFile_ = fmt::format(R"({}\objetos\{})", otherVersionFile ? agentBase : base_,
                             otherVersionFile.value_or("cur.ver"));
  remoteVersion_ = Suffix_Of(name, '%');
}

std::string UpdateCheck::Destination() const {
  return fmt::format(R"({}\versions\{}\{})", base_, version_, directory_);
}
std::string UpdateCheck::Temporary() const {
  return fmt::format(R"({}\tmp\{}\{})", base_, version_, directory_);
}

MtaEventRecord UpdateCheck::Record(std::string file) const {
  return {.updateMode = mode_.Letter(),
          .crcMode = mode_.noCrc ? 'C' : 'N',
          .version = version_,
          .directory = directory_,
          .file = std::move(file),
          .filesDone = filesDone_,
          .serverAddress = client_.Connection().address};
}

void UpdateCheck::Fail(MtaCode reason, std::string file) const {
  Mta_Post_Record(reason, Record(std::move(file)));
  Mta_Post_Record(MtaCode::CheckFailed, Record());
}

std::vector<MtaTransfer> UpdateCheck::Mta_Update_Check(std::stop_token stop) {
  // Half of a killed move would read as files in place, and the rest would be fetched over it.
  if (Has_Interrupted_Move(base_)) {
    InstallationLock installation;
    if (!TakeInstallation(installation, stop) || !PutBackInterruptedMove()) return {};
  }
  if (!Mta_Read_Version()) return {};
  const std::optional<std::string> listPath = ChkAARemoto(stop);
  if (!listPath) return {};
  const std::optional<UpdateList> list = Read_Update_List(*listPath, base_);
  if (!list) {
    Fail(MtaCode::ListUnreadable, *listPath);
    return {};
  }
  mode_ = list->mode;
  const UpdateSet set = Mta_Compare_List(*list, base_, Destination(), stop);
  Delete_Files(Temporary(), /*clear=*/true, /*recursive=*/true);
  if (stop.stop_requested()) return {};
  filesInSet_ = filesDone_ = set.foundInPlace;
  if (!set.missing.empty()) {
    if (!WithdrawMarkers(stop)) return {};
    return Mta_Queue_Update_Set(set);
  }

  Mta_Trace("Status 0 al verificar AA. ");
  if (set.foundInPlace > 0 && mode_.InstallsAtOnce()) {
    Install(stop);
  } else {
    // What was already there may have been seen by the launcher, whose markers stay as they are.
    // Those that a failed or killed install left unwritten are written now. A pending version is
    // compared with the versions folder itself: with nothing to fetch, it lies there whole.
    if ((set.foundInPlace > 0 || mode_.pending) &&
        !(WriteBackstepMarkers(/*keepsType=*/true) && WriteMarkers(/*keepsExisting=*/true)))
      return {};
    Mta_Post_Record(MtaCode::UpdateCompleted, Record());
  }
  return {};
}

// Its first line, as the launcher reads it to find where the update waits: a second line would
// otherwise become part of the folder's name and of the address asked for.
bool UpdateCheck::Mta_Read_Version() {
  const std::string text =
      Read_Whole_File(Native_Path(versionFile_)).value_or("").substr(0, kLongestVersion);
  version_ = Trim_Right(std::string_view(text).substr(0, text.find_first_of("\r\n")), " ");
  if (version_.empty()) {
    Fail(MtaCode::NoVersionFile, versionFile_);
    return false;
  }
  if (const WinError error = Create_Directory_Path(Temporary(), /*includingLastPart=*/true);
      Failed(error)) {
    Mta_Log("{} {} {} Err={}.", "La creación del directorio"_ansi, Temporary(), "falló."_ansi,
            Number_Of(error));
  }
  return true;
}

MtaTransfer UpdateCheck::TransferOf(const std::string& name) const {
  return {.name = name,
          .remotePath = fmt::format("/{}/{}/{}/{}.gz", client_.Connection().mta_dir,
                                    remoteVersion_.value_or(version_), directory_,
                                    Replace_Char_All(name, '\\', '/')),
          .localPath = fmt::format(R"({}\{}.gz)", Temporary(), name),
          .packed = true};
}

// The path of a list that is the server's, fetched when neither local one is.
std::optional<std::string> UpdateCheck::ChkAARemoto(std::stop_token stop) {
  const std::string name = fmt::format(R"(objetos\{}.aa)", directory_);
  const std::string installed = base_ + '\\' + name;
  const std::string downloaded = Destination() + '\\' + name;
  const MtaTransfer packed = TransferOf(name);
  const std::string plainPath = Change_Extension(packed.remotePath, "");
  Mta_Trace("Inicia chequeo en -{}- de {}", plainPath.substr(0, plainPath.size() - name.size()),
            name);

  HttpHead head;
  MtaCode status = Mta_Head_Check(client_, plainPath, head, stop);
  const bool wasFound = status == MtaCode::Done;
  if (wasFound) {
    if (Mta_Check_File_Time(installed, head)) return installed;
    if (Mta_Check_File_Time(downloaded, head)) return downloaded;
    status = Mta_Download(client_, packed, stop);
    if (status == MtaCode::Done)
      return MoveToDestination(name) ? std::optional(downloaded) : std::nullopt;
  }
  if (status == MtaCode::Stopped) return std::nullopt;
  Fail(status, name);
  Mta_Log("Error: {} when {} {}", Number_Of(status), wasFound ? "downloading" : "checking",
          client_.Url(wasFound ? packed.remotePath : plainPath));
  Mta_Log("ChkAARemoto, archivo={}, archivo local={}. Err={}.", name, installed, Number_Of(status));
  return std::nullopt;
}

std::vector<MtaTransfer> UpdateCheck::Mta_Queue_Update_Set(const UpdateSet& set) {
  Mta_Trace("Debe hacer Get de {} archivos", set.missing.size());
  std::vector<MtaTransfer> transfers;
  for (const UD_FILE& file : set.missing) {
    ++filesInSet_;
    totalBytes_ += file.entry.size;
    transfers.push_back(TransferOf(file.entry.name));
    if (file.hasOwnCrc && !mode_.noCrc) transfers.back().expectedCrc = file.entry.crc;
  }
  return transfers;
}

bool UpdateCheck::TakeResult(const MtaTransfer& transfer, MtaCode status, bool isLast,
                             std::stop_token stop) {
  if (Is_Fatal(status)) {
    Mta_Post_Record(MtaCode::CheckFailed, Record());
    return false;
  }
  const bool arrived = status == MtaCode::Done;
  if (!isLast) {
    if (!arrived) return true;
    Mta_Post_Record(MtaCode::UpdateFileDone, Record(transfer.name));
    if (!MoveToDestination(transfer.name)) return false;
    ++filesDone_;
    return true;
  }

  filesDone_ += arrived;
  if (filesDone_ != filesInSet_) {
    Mta_Post_Record(MtaCode::CheckFailed, Record());
    Mta_Trace("Error al bajar los posteriores: bajo {} de {}", filesDone_, filesInSet_);
    return false;
  }
  Mta_Post_Record(MtaCode::UpdateFileDone, Record(transfer.name));
  if (MoveToDestination(transfer.name)) Install(stop);
  return false;
}

bool UpdateCheck::MoveToDestination(const std::string& name) {
  const std::string file = Temporary() + '\\' + name;
  Make_Runnable_If_Program(file);
  return MoveOrFail(file, Destination() + '\\' + std::string(Dir_Prefix(name)));
}

bool UpdateCheck::MoveOrFail(const std::string& source, const std::string& folder,
                             MoveJournal* journal) {
  TreeCopyOptions options{.mode = FileOperation::Move, .clear = true, .recursive = true};
  if (journal != nullptr) {
    options.progress = Update_Move_Callback;
    // A file whose backstep cannot be kept is not moved, and the step goes back whole.
    options.saveBackstep = [this](const std::string& target) {
      const BackstepSaving saved = Save_Backstep_Copy(base_, target);
      if (Failed(saved.error)) {
        Mta_Log("Error: {} al guardar el backstep de {} en {}: {}. [Error = {}]",
                Number_Of(MtaCode::NotPlaced), target, saved.file, saved.reason,
                Number_Of(saved.error));
      }
      return saved.error;
    };
    options.beforeEach = std::bind_front(&MoveJournal::Before_Each, journal);
    options.folderMade = std::bind_front(&MoveJournal::Folder_Made, journal);
  }
  // What comes waits in the versions folder, where another user's launcher or check may have to
  // put it back or take it further.
  const WinError folderError = Create_Shared_Directory_Path(folder, Installation_Bits(base_));
  const int status =
      Is_Directory(folder) ? Tree_Copy(source, folder, options) : Number_Of(folderError);
  Mta_Trace(R"(Status {} luego de mover archivos desde "{}" a "{}".)", status, source, folder);
  if (status == 0) return true;
  Mta_Log("Error: {} al Mover de {} A {}", Number_Of(MtaCode::NotPlaced), source, folder);
  Fail(MtaCode::NotPlaced, source);
  return false;
}

// A launcher that moves, puts back or rolls back an update at the same time would mix the versions
// and the backsteps with this one. What has come stays in the versions folder for the next check.
bool UpdateCheck::TakeInstallation(InstallationLock& installation, std::stop_token stop) const {
  const std::string path = InstallationLock::Path_Of(base_);
  const InstallationLock::Waiting waiting{
      .begins =
          [&](const std::string& beyondLocks) {
            Mta_Log("Esperando a otro programa que actualiza la instalacion. [Archivo = {}]{}.",
                    path, beyondLocks.empty() ? "" : fmt::format(" [Lo tiene {}]", beyondLocks));
          },
      .pause = [&](std::chrono::milliseconds time) { return Sleep_For(time, stop); },
  };
  switch (installation.Acquire(base_, waiting)) {
    case InstallationLock::Outcome::Held: return true;
    case InstallationLock::Outcome::Unguarded:
      Mta_Log("Error. No se puede bloquear la instalacion. [Error = {}] [Archivo = {}].",
              installation.Error(), path);
      return true;
    case InstallationLock::Outcome::Ended: return false;
    case InstallationLock::Outcome::Refused:
      Mta_Log(
          "Error: {} no se puede bloquear la instalacion para cambiarla: este usuario puede "
          "escribir la instalacion pero no su archivo de bloqueo. [Error = {}] [Archivo = {}]. "
          "Se intentara de nuevo en la proxima revision.",
          Number_Of(MtaCode::NotPlaced), installation.Error(), path);
      Fail(MtaCode::NotPlaced, Destination());
      return false;
    case InstallationLock::Outcome::Busy: break;
  }
  Mta_Log(
      "Error: {} otro programa sigue actualizando la instalacion. [Archivo = {}]. Se "
      "intentara de nuevo en la proxima revision.",
      Number_Of(MtaCode::NotPlaced), path);
  Fail(MtaCode::NotPlaced, Destination());
  return false;
}

// Notes that a killed mover left stand where those of the next move go, and tell what the
// installation was before that move: they are played back before it is read or moved. Only the
// holder of the installation's lock calls this.
bool UpdateCheck::PutBackInterruptedMove() const {
  const std::optional<Interruption> interruption = Put_Back_Interrupted_Move(base_, Journal_Log);
  if (!interruption || interruption->putBack) return true;
  Mta_Log(
      "Error: {} no se pudo restaurar la instalacion que quedo a medio mover. "
      "[Dir = {}]. Se intentara de nuevo en la proxima revision.",
      Number_Of(MtaCode::NotPlaced), base_);
  Fail(MtaCode::NotPlaced, base_);
  return false;
}

// The markers that tell the launcher a set is whole come last, so that it never moves one whose
// backstep a rollback could not undo.
void UpdateCheck::Install(std::stop_token stop) {
  InstallationLock installation;
  if (!TakeInstallation(installation, stop) || !PutBackInterruptedMove()) return;
  if (mode_.InstallsAtOnce()) {
    if (!InstallAtOnce()) return;
  } else {
    if (!std::exchange(backstepsRotated_, true)) {
      if (const WinError error = Rotate_Backsteps(base_); Failed(error)) {
        Mta_Log("Error: {} al renumerar los directorios backstep. [Error = {}] [Dir = {}]",
                Number_Of(MtaCode::NotPlaced), Number_Of(error), Backstep_Root(base_));
        return Fail(MtaCode::NotPlaced, Backstep_Root(base_));
      }
    }
    if (!WriteBackstepMarkers(/*keepsType=*/false)) return;
  }
  Delete_Files(Temporary(), /*clear=*/true, /*recursive=*/true);
  if (!WriteMarkers(/*keepsExisting=*/false)) return;
  Mta_Post_Record(MtaCode::UpdateCompleted, Record());
}

// The version, the generation that keeps what it replaces and the rotation that makes room for
// that generation are one step, noted as the launcher notes its own moves: a failure puts all of
// it back at once, and a kill at any moment leaves notes that the next holder of the installation
// plays back before it starts or moves anything, so the generations move up once for one update.
bool UpdateCheck::InstallAtOnce() {
  MoveJournal journal(base_, Journal_Log);
  if (!journal.Begin()) {
    Mta_Log("Error: {} al preparar la instalacion de {}. [Dir = {}\\versions\\undo]",
            Number_Of(MtaCode::NotPlaced), Destination(), base_);
    Fail(MtaCode::NotPlaced, Destination());
    return false;
  }
  const bool rotates = !backstepsRotated_;
  if (const WinError error = rotates ? Rotate_Backsteps(base_, journal) : WinError::None;
      Failed(error)) {
    Mta_Log("Error: {} al renumerar los directorios backstep. [Error = {}] [Dir = {}]",
            Number_Of(MtaCode::NotPlaced), Number_Of(error), Backstep_Root(base_));
    Fail(MtaCode::NotPlaced, Backstep_Root(base_));
  } else if (MoveOrFail(Destination(), base_, &journal) &&
             WriteBackstepMarkers(/*keepsType=*/false)) {
    if (journal.Commit()) {
      backstepsRotated_ = true;
      return true;
    }
    Mta_Log("Error: {} al fijar la instalacion de {} en el disco. [Dir = {}]",
            Number_Of(MtaCode::NotPlaced), Destination(), base_);
    Fail(MtaCode::NotPlaced, Destination());
  }
  if (!journal.Put_Back()) {
    Mta_Log(
        "Error restaurando la version anterior. [Dir = {}]. Se reintentara antes de la proxima "
        "instalacion.",
        base_);
  }
  return false;
}

// A marker that cannot be written fails the update as a file that cannot be moved does, and the
// next check tries again.
bool UpdateCheck::WriteMarker(const std::string& path, std::string_view text,
                              bool keepsExisting) const {
  if (keepsExisting && Path_Exists(path)) return true;
  const fs::path file = Native_Path(path);
  Create_Parent_Directories(file);
  const WinError error = Replace_File(file, fmt::format("{}\r\n", text));
  if (!Failed(error)) return true;
  Mta_Log("Error: {} al escribir la marca {}. [Error = {}]", Number_Of(MtaCode::NotPlaced), path,
          Number_Of(error));
  Fail(MtaCode::NotPlaced, path);
  return false;
}

// What a rollback reads of this update: its name in the newest generation, and the step mark,
// whose text never changes and which is written again whatever stands there.
bool UpdateCheck::WriteBackstepMarkers(bool keepsType) const {
  return WriteMarker(fmt::format(R"({}\{})", Backstep_Path(base_, 1), kBackstepType), directory_,
                     keepsType) &&
         WriteMarker(base_ + R"(\objetos\backstep)", "STEP", /*keepsExisting=*/false);
}

// A destination whose markers say that an earlier set is whole is whole no more once files of this
// one are to come, or a launcher would move half of this set over the rest of that one. They go
// before the first file is fetched, under the installation's lock, so as not to be taken from a
// launcher that is moving them; Install writes them again once this set is whole.
bool UpdateCheck::WithdrawMarkers(std::stop_token stop) const {
  const std::array markers = {Destination() + R"(\do.copy)", Destination() + R"(\end.ver)"};
  if (std::ranges::none_of(markers, [](const std::string& marker) { return Path_Exists(marker); }))
    return true;
  InstallationLock installation;
  if (!TakeInstallation(installation, stop)) return false;
  for (const std::string& marker : markers) {
    if (Delete_Files(marker, /*clear=*/true, /*recursive=*/false) != 0) {
      Mta_Log("Error: {} al quitar la marca {}", Number_Of(MtaCode::NotPlaced), marker);
      Fail(MtaCode::NotPlaced, marker);
      return false;
    }
  }
  return true;
}

// They tell the launcher that the destination is whole.
bool UpdateCheck::WriteMarkers(bool keepsExisting) const {
  return (!mode_.pending ||
          WriteMarker(Destination() + R"(\end.ver)", "PENDIENTE", keepsExisting)) &&
         (!mode_.refresh || WriteMarker(Destination() + R"(\do.copy)", "ACTUALIZA", keepsExisting));
}

}  // namespace kiv
