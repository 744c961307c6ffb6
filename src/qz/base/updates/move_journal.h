// An update, or a rollback, is moved into the installation as one step: whatever it replaces is
// kept, and every change is noted on the disk before it is made, so that a failed move, or a
// mover killed in the middle of one, leaves the installation as it was before the step once the
// notes are played back. While a step is moved, versions\undo under the base directory holds the
// notes and the kept files. Each folder whose entries the step changed is synced before the notes
// go, so that a power cut after the step cannot take back some of its names.
//
// The launcher and the main program's own updater keep the same notes, and each plays back those
// that the other left. Only the holder of the installation's lock (InstallationLock) moves a step
// or plays one back, so the notes found by a holder are those of a mover that is gone. Not
// thread-safe; one object for each step.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace kiv {

// What a journal's step is; the next start says which one it put back.
enum class Work { Update, Rollback };

// Takes a line for the log of the program that keeps the notes.
using JournalLog = std::function<void(const std::string& line)>;

class MoveJournal {
 public:
  // The notes of the installation whose base directory is `baseDirectory`, as programs write it.
  MoveJournal(std::string_view baseDirectory, JournalLog log);

  // False when the notes cannot be started, or when an earlier step could not be put back.
  bool Begin(Work work = Work::Update);
  // A marker that the move deletes, and that comes back when the update is put back.
  bool Keep_Marker(const fs::path& marker);
  // Renames a file or folder onto a name that is free; put back, it takes its first name again.
  WinError Rename(const fs::path& from, const fs::path& to);
  // A file or folder that the step removes: it waits among the notes until the step stays.
  WinError Set_Aside(const fs::path& entry);
  // A new, empty folder; put back, it goes with whatever was put into it since.
  WinError Make_Folder(const fs::path& folder);
  // For Tree_Copy's beforeEach: notes the step, and keeps the file that it is to replace.
  WinError Before_Each(const fs::path& source, const fs::path& target);
  // For Tree_Copy's folderMade: a folder that the step makes in the installation.
  void Folder_Made(const fs::path& folder) const;
  bool MovedAnything() const { return movedAnything_; }

  // The step stays, and what it replaced is let go. False when a name that it changed cannot be
  // made sure on the disk: the notes are then kept, and the step must be put back.
  [[nodiscard]] bool Commit();
  // What was moved goes back to where it came from, and what it replaced back to its place.
  // False when something could not be put back; the notes are then kept for the next holder.
  bool Put_Back();

  // The files that the move puts in place: what the update delivers.
  const std::vector<fs::path>& Delivered() const { return delivered_; }

 private:
  void Clear_Leftovers() const;
  // Under the number of the step that is noted next.
  WinError Keep(const fs::path& file) const;
  WinError Note(char step, std::string_view first, std::string_view second);
  void Changes_Folders_Of(const fs::path& first, const fs::path& second);

  JournalLog log_;
  fs::path folder_;
  // What the notes make may be written by every user who may change the installation.
  mode_t sharedBits_;
  File notes_;
  std::set<fs::path> changedFolders_;
  size_t count_ = 0;
  bool movedAnything_ = false;
  std::vector<fs::path> delivered_;
};

// A step that a killed mover left half moved, or that could not all be put back.
struct Interruption {
  Work work;
  bool putBack;  // false when some of it still cannot be; the notes then stay
};

// Whether a step's notes wait to be played back, which only the holder of the installation's lock
// may do.
bool Has_Interrupted_Move(std::string_view baseDirectory);

// Under the installation's lock, before anything else reads or moves the installation: puts back
// the step that the notes left, and says what it was. Nothing when there were no notes.
std::optional<Interruption> Put_Back_Interrupted_Move(std::string_view baseDirectory,
                                                      const JournalLog& log);

}  // namespace kiv
