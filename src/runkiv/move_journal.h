// An update, or a rollback, is moved into the installation as one step: whatever it replaces is
// kept, and every change is noted on the disk before it is made, so that a failed move, or a
// launcher killed in the middle of one, leaves the installation as it was before the step once the
// notes are played back. While a step is moved, versions\undo under the base directory holds the
// notes and the kept files. Each folder whose entries the step changed is synced before the notes
// go, so that a power cut after the step cannot take back some of its names.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/file.h"
#include "runkiv/run_kiv.h"

namespace kiv::runkiv {

// What a journal's step is; the next start says which one it put back.
enum class Work { Update, Rollback };

class MoveJournal {
 public:
  explicit MoveJournal(const CRunKiv& run);

  // False when the notes cannot be started, or when an earlier step could not be put back.
  bool Begin(Work work = Work::Update);
  // A marker that the move deletes, and that comes back when the update is put back.
  bool Keep_Marker(const fs::path& marker);
  // Renames a file or folder onto a name that is free; put back, it takes its first name again.
  WinError Rename(const fs::path& from, const fs::path& to);
  // A file or folder that the step removes: it waits among the notes until the step stays.
  WinError Set_Aside(const fs::path& entry);
  // For Tree_Copy's beforeEach: notes the step, and keeps the file that it is to replace.
  WinError Before_Each(const fs::path& source, const fs::path& target);
  bool MovedAnything() const { return movedAnything_; }

  // The step stays, and what it replaced is let go.
  void Commit();
  // What was moved goes back to where it came from, and what it replaced back to its place.
  // False when something could not be put back; the notes are then kept for the next start.
  bool Put_Back();

  // The files that the move puts in place: what the update delivers.
  const std::vector<fs::path>& Delivered() const { return delivered_; }

 private:
  void Clear_Leftovers() const;
  // Under the number of the step that is noted next.
  WinError Keep(const fs::path& file) const;
  WinError Note(char step, std::string_view first, std::string_view second);
  void Changes_Folders_Of(const fs::path& first, const fs::path& second);

  const CRunKiv& run_;
  fs::path folder_;
  File notes_;
  std::set<fs::path> changedFolders_;
  size_t count_ = 0;
  bool movedAnything_ = false;
  std::vector<fs::path> delivered_;
};

// At start, before anything else touches the installation: an update or a rollback that a killed
// launcher left half moved, or that could not all be put back, is put back, and the user is told
// of a rollback that was. False when some of it still cannot be; the user is told that the
// application does not start.
bool Put_Back_Interrupted_Update(const CRunKiv& run);

}  // namespace kiv::runkiv
