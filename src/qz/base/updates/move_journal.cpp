#include "qz/base/updates/move_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "qz/base/native_files.h"
#include "qz/base/path_names.h"
#include "qz/base/updates/installation_modes.h"

namespace kiv {
namespace {

constexpr std::string_view kFolder = R"(versions\undo)";
constexpr std::string_view kNotesName = "journal";
// Beside the notes of a rollback.
constexpr std::string_view kRollbackMark = "rollback";

// Each step is its letter and two texts, each ended by a zero byte; a step cut short by a kill
// is not read. The kept file of a replacement is named by the step's number.
constexpr char kMadeDirectory = 'D';  // source folder, folder made
constexpr char kCreated = 'N';        // source, target that did not exist
constexpr char kReplaced = 'K';       // source, target kept
constexpr char kMarker = 'M';         // marker kept, nothing

struct Step {
  char kind;
  fs::path first;
  fs::path second;
  size_t number;
};

std::vector<Step> Read_Steps(const fs::path& notes) {
  const std::string text = Read_Whole_File(notes).value_or("");
  std::vector<Step> steps;
  for (size_t at = 0; at < text.size();) {
    const size_t firstEnd = text.find('\0', at + 1);
    const size_t secondEnd = firstEnd == text.npos ? text.npos : text.find('\0', firstEnd + 1);
    if (secondEnd == text.npos) break;
    steps.push_back({.kind = text[at],
                     .first = text.substr(at + 1, firstEnd - at - 1),
                     .second = text.substr(firstEnd + 1, secondEnd - firstEnd - 1),
                     .number = steps.size()});
    at = secondEnd + 1;
  }
  return steps;
}

std::optional<struct stat> Own_Status(const fs::path& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

bool Same_Bytes(const fs::path& a, const fs::path& b) {
  constexpr size_t kChunk = 65536;
  File first;
  File second;
  if (Failed(first.Open(a, O_RDONLY | O_NOFOLLOW | O_NONBLOCK)) ||
      Failed(second.Open(b, O_RDONLY | O_NOFOLLOW | O_NONBLOCK)) || first.Size() != second.Size())
    return false;
  std::string one;
  std::string other;
  do {
    if (Failed(first.Read(kChunk, one)) || Failed(second.Read(kChunk, other)) || one != other)
      return false;
  } while (one.size() == kChunk);
  return true;
}

// Replaces what stands at `to`. Between file systems the entry is copied, then removed. The
// folders that it makes again, and the one that gains the first of them, join `changed`.
bool Move_Entry_Back(const fs::path& from, const fs::path& to, std::set<fs::path>& changed) {
  fs::path folder = to.parent_path();
  for (; folder.has_relative_path() && !Own_Status(folder); folder = folder.parent_path())
    changed.insert(folder);
  changed.insert(folder);
  std::error_code error;
  fs::create_directories(to.parent_path(), error);
  if (Replace_Name(from, to)) return true;
  if (errno != EXDEV) return false;
  // A link that somebody put at `to` meanwhile is replaced, never written through.
  if (Failed(Copy_Entry_Across(from, to, Replacing::Yes))) return false;
  return fs::remove(from, error);
}

class StepUndoer {
 public:
  StepUndoer(const JournalLog& log, fs::path folder) : log_(log), folder_(std::move(folder)) {}

  bool Undo(const Step& step) {
    switch (step.kind) {
      case kMadeDirectory: {
        // A folder that something else filled meanwhile stays.
        std::error_code ignored;
        if (fs::is_empty(step.second, ignored)) fs::remove(step.second, ignored);
        return true;
      }
      case kMarker: {
        const fs::path kept = folder_ / fmt::to_string(step.number);
        if (Own_Status(step.first) || !Own_Status(kept)) return true;
        return Move_Entry_Back(kept, step.first, changed_) || Fail("marca", step.first);
      }
      case kCreated: return UndoCreated(step.first, step.second);
      case kReplaced:
        return UndoReplaced(step.first, step.second, folder_ / fmt::to_string(step.number));
      default: return true;
    }
  }

  // A mover killed in the middle of replacing a file leaves the new copy beside it.
  static void Remove_Unfinished_Copies(const std::vector<Step>& steps) {
    std::set<fs::path> folders;
    for (const Step& step : steps) {
      if (step.kind == kReplaced || step.kind == kCreated)
        folders.insert(step.second.parent_path());
    }
    for (const fs::path& folder : folders) Sweep_Abandoned_Replacements(folder);
  }

  // The folders that putting entries back made again, with the ones that hold them.
  const std::set<fs::path>& Made_Folders() const { return changed_; }

 private:
  // A source that is gone was moved; one that is still there was copied at most.
  bool UndoCreated(const fs::path& source, const fs::path& target) {
    if (!Own_Status(target)) return true;
    if (Own_Status(source)) {
      std::error_code error;
      return fs::remove(target, error) || Fail("archivo nuevo", target);
    }
    return Move_Entry_Back(target, source, changed_) || Fail("archivo nuevo", target);
  }

  // What was never replaced is never put back: the kept link is the file itself, or, for a file
  // that could not be linked, the kept copy holds its bytes while the update still has its own.
  // A file that cannot be written is so left as it is.
  bool UndoReplaced(const fs::path& source, const fs::path& target, const fs::path& kept) {
    const auto keptStatus = Own_Status(kept);
    if (!keptStatus) return true;  // put back already
    const auto targetStatus = Own_Status(target);
    if (targetStatus && Is_Same_File(*targetStatus, *keptStatus)) return true;
    if (targetStatus && Own_Status(source) && Same_Bytes(target, kept)) return true;
    if (targetStatus && !Own_Status(source) && !Move_Entry_Back(target, source, changed_))
      return Fail("archivo nuevo", target);
    return Move_Entry_Back(kept, target, changed_) || Fail("archivo", target);
  }

  bool Fail(std::string_view what, const fs::path& path) const {
    log_(fmt::format("Error restaurando {}. [Error = {}] [Archivo = {}].", what, errno,
                     Program_Path(path)));
    return false;
  }

  const JournalLog& log_;
  fs::path folder_;
  std::set<fs::path> changed_;
};

fs::path Folder_Of(std::string_view baseDirectory) {
  return Native_Path(fmt::format("{}\\{}", baseDirectory, kFolder));
}

// A folder that the step removed is synced through the nearest one left: with its removal on the
// disk, none of its names can come back. False, with the line in the log, when one cannot be.
bool Sync_Folders(const JournalLog& log, const std::set<fs::path>& folders) {
  std::set<fs::path> left;
  for (fs::path folder : folders) {
    std::error_code ignored;
    while (folder.has_relative_path() && !fs::exists(fs::symlink_status(folder, ignored)))
      folder = folder.parent_path();
    left.insert(folder);
  }
  bool synced = true;
  for (const fs::path& folder : left) {
    if (const WinError error = Sync_Folder_Of(folder / "."); Failed(error)) {
      log(fmt::format("Error al sincronizar el directorio. [Error = {}] [Dir = {}].",
                      Number_Of(error), Program_Path(folder)));
      synced = false;
    }
  }
  return synced;
}

// Once the notes are gone from the disk, nothing of the step can be put back; so every name that
// the step changed must be there first. Where one cannot be made sure, the notes stay, and the
// step is put back, now or by the next holder of the installation.
bool Remove_Notes(const JournalLog& log, const fs::path& folder,
                  const std::set<fs::path>& changedFolders) {
  if (!Sync_Folders(log, changedFolders)) return false;
  std::error_code ignored;
  fs::remove(folder / kNotesName, ignored);
  // The notes that a power cut may bring back then put the step back whole.
  if (const WinError error = Sync_Folder_Of(folder / kNotesName); Failed(error)) {
    log(fmt::format("Error al sincronizar el directorio. [Error = {}] [Dir = {}].",
                    Number_Of(error), Program_Path(folder)));
  }
  fs::remove_all(folder, ignored);
  return true;
}

bool Play_Back(const JournalLog& log, const fs::path& folder, const std::vector<Step>& steps) {
  StepUndoer undoer(log, folder);
  bool whole = true;
  std::set<fs::path> changedFolders;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    whole = undoer.Undo(*step) && whole;
    for (const fs::path& entry : {step->first, step->second}) {
      if (entry.has_parent_path()) changedFolders.insert(entry.parent_path());
    }
  }
  StepUndoer::Remove_Unfinished_Copies(steps);
  if (!whole) return false;
  changedFolders.insert(undoer.Made_Folders().begin(), undoer.Made_Folders().end());
  return Remove_Notes(log, folder, changedFolders);
}

bool Is_Rollback(const fs::path& folder) {
  std::error_code ignored;
  return fs::exists(folder / kRollbackMark, ignored);
}

}  // namespace

MoveJournal::MoveJournal(std::string_view baseDirectory, JournalLog log)
    : log_(std::move(log)),
      folder_(Folder_Of(baseDirectory)),
      sharedBits_(Installation_Bits(baseDirectory)) {}

bool MoveJournal::Begin(Work work) {
  std::error_code error;
  if (fs::exists(folder_ / kNotesName, error)) return false;
  Clear_Leftovers();
  delivered_.clear();
  fs::create_directories(folder_, error);
  Share_With_Installation(folder_, sharedBits_);
  count_ = 0;
  movedAnything_ = false;
  changedFolders_.clear();
  // Before the notes, so that notes cut short by a kill still tell what they were for.
  if (error || (work == Work::Rollback &&
                Failed(File().Open(folder_ / kRollbackMark, O_WRONLY | O_CREAT | O_EXCL)))) {
    return false;
  }
  Share_With_Installation(folder_ / kRollbackMark, sharedBits_);
  if (Failed(notes_.Open(folder_ / kNotesName, O_WRONLY | O_CREAT | O_EXCL | O_APPEND)))
    return false;
  Share_With_Installation(folder_ / kNotesName, sharedBits_);
  // Both the notes' folder and their name: notes that a power cut takes back would leave the moves
  // that they tell of for nobody to put back.
  for (const fs::path& named : {folder_, folder_ / kNotesName}) {
    if (const WinError error = Sync_Folder_Of(named); Failed(error)) {
      log_(
          fmt::format("Error: el directorio de las notas no se pudo sincronizar, y un corte de "
                      "luz podria perderlas. [Error = {}] [Dir = {}].",
                      Number_Of(error), Program_Path(named.parent_path())));
      return false;
    }
  }
  return true;
}

// What an earlier move kept and nobody can remove, such as a file that cannot be changed, would
// stand where this move keeps its own files: it goes aside with its folder.
void MoveJournal::Clear_Leftovers() const {
  std::error_code error;
  fs::remove_all(folder_, error);
  if (!error) return;
  fs::path aside = folder_.native() + ".old";
  for (int number = 1; fs::exists(fs::symlink_status(aside, error)); ++number)
    aside = fmt::format("{}.{}.old", folder_.native(), number);
  if (!Replace_Name(folder_, aside)) {
    const int failure = errno;
    log_(fmt::format(
        "Error apartando archivos guardados que no se pudieron borrar. [Error = {}] [Dir = {}].",
        failure, Program_Path(folder_)));
  } else {
    log_(
        fmt::format("Archivos guardados que no se pudieron borrar fueron apartados. "
                    "[Dir_origen = {}] [Dir_destino = {}].",
                    Program_Path(folder_), Program_Path(aside)));
  }
}

bool MoveJournal::Keep_Marker(const fs::path& marker) {
  return !Failed(Keep(marker)) && !Failed(Note(kMarker, marker.native(), ""));
}

WinError MoveJournal::Rename(const fs::path& from, const fs::path& to) {
  if (const WinError error = Note(kCreated, from.native(), to.native()); Failed(error))
    return error;
  Changes_Folders_Of(from, to);
  return Rename_Without_Replacing(from, to) ? WinError::None : Win_Error(errno, to);
}

WinError MoveJournal::Set_Aside(const fs::path& entry) {
  return Rename(entry, folder_ / fmt::to_string(count_));
}

// Made among the notes and renamed into place, it goes back among them when put back, and with
// them once they are let go.
WinError MoveJournal::Make_Folder(const fs::path& folder) {
  const fs::path made = folder_ / fmt::to_string(count_);
  if (mkdir(made.c_str(), kNewDirectoryMode) != 0) return Win_Error(errno, made);
  Share_With_Installation(made, sharedBits_);
  return Rename(made, folder);
}

void MoveJournal::Folder_Made(const fs::path& folder) const {
  Share_With_Installation(folder, sharedBits_);
}

void MoveJournal::Changes_Folders_Of(const fs::path& first, const fs::path& second) {
  changedFolders_.insert(first.parent_path());
  changedFolders_.insert(second.parent_path());
}

WinError MoveJournal::Before_Each(const fs::path& source, const fs::path& target) {
  std::error_code ignored;
  Changes_Folders_Of(source, target);
  const auto targetStatus = Own_Status(target);
  if (fs::is_directory(fs::symlink_status(source, ignored))) {
    return targetStatus ? WinError::None : Note(kMadeDirectory, source.native(), target.native());
  }
  // The move itself refuses a folder where a file should go.
  if (targetStatus && S_ISDIR(targetStatus->st_mode)) return WinError::None;
  movedAnything_ = true;
  delivered_.push_back(target);
  if (!targetStatus) return Note(kCreated, source.native(), target.native());

  if (const WinError error = Keep(target); Failed(error)) return error;
  return Note(kReplaced, source.native(), target.native());
}

// Replacing writes a new file and renames it into place, and deleting only removes a name, so a
// second link keeps the old file as it was.
WinError MoveJournal::Keep(const fs::path& file) const {
  const fs::path kept = folder_ / fmt::to_string(count_);
  if (Add_Second_Name(file, kept)) return WinError::None;
  // A copy is new bytes, which the copy puts on the disk before the change that they are to undo.
  return Copy_Entry_Across(file, kept, Replacing::No);
}

WinError MoveJournal::Note(char step, std::string_view first, std::string_view second) {
  std::string text(1, step);
  text.append(first).append(1, '\0').append(second).append(1, '\0');
  const WinError error = notes_.Write(text);
  ++count_;
  if (Failed(error)) return error;
  if (const WinError synced = notes_.Sync(); Failed(synced)) return synced;
  // The notes' own name, and the file just kept beside them, before the change.
  return Sync_Folder_Of(folder_ / kNotesName);
}

bool MoveJournal::Commit() {
  notes_.Close();
  return Remove_Notes(log_, folder_, changedFolders_);
}

bool MoveJournal::Put_Back() {
  notes_.Close();
  return Play_Back(log_, folder_, Read_Steps(folder_ / kNotesName));
}

bool Has_Interrupted_Move(std::string_view baseDirectory) {
  std::error_code ignored;
  return fs::exists(Folder_Of(baseDirectory) / kNotesName, ignored);
}

std::optional<Interruption> Put_Back_Interrupted_Move(std::string_view baseDirectory,
                                                      const JournalLog& log) {
  const fs::path folder = Folder_Of(baseDirectory);
  std::error_code ignored;
  if (!fs::exists(folder / kNotesName, ignored)) {
    fs::remove_all(folder, ignored);
    return std::nullopt;
  }
  const std::vector<Step> steps = Read_Steps(folder / kNotesName);
  const Work work = Is_Rollback(folder) ? Work::Rollback : Work::Update;
  log(work == Work::Rollback
          ? "Regreso a la version anterior interrumpido. Restaurando la version que corria antes "
            "del regreso."
          : "Actualizacion interrumpida. Restaurando la version anterior.");
  return Interruption{.work = work, .putBack = Play_Back(log, folder, steps)};
}

}  // namespace kiv
