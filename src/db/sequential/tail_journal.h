// Changes in the middle of a sequential file that a kill or a power cut cannot leave half done.
//
// An insert or a delete moves every record after it. Before the file is touched, the journal
// "NAME-journal" beside it receives what the file is to hold from the change on, and reaches the
// disk. The file is then changed in place and flushed, and the journal removed for good, its folder
// synced, so that no power cut brings it back over later writes. A journal that a
// killed process left behind is finished by the next change or open, in any process; one that was
// cut while it was written is dropped, since the file was not touched yet.
//
// A lock on a byte far beyond the end of the file, which dies with its process, keeps two
// processes from changing the file, or finishing a journal, at once. The file keeps its bytes, its
// inode and its links, so other programs that hold it open go on with it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file.h"

namespace kiv {

class TailChange {
 public:
  // Waits for another process's change of the file to end, then finishes one that a killed
  // process left. `file` must be open for writing, and outlive this.
  TailChange(const File& file, const fs::path& path);
  TailChange(const TailChange&) = delete;
  TailChange& operator=(const TailChange&) = delete;
  ~TailChange();

  // Whether the file is ready for a change. When it is not, nothing was written.
  WinError Ready() const { return ready_; }
  // False where the lock could not be taken, as on a file system that takes none.
  bool Locked() const { return locked_; }

  // Makes the file hold `inserted` at `offset`, then what lay from `keptFrom` to its end, and end
  // there. On failure the file is as it was, or the journal stays for the next open to finish.
  WinError ReplaceTail(uint64_t offset, std::string_view inserted, uint64_t keptFrom);
  // After a failure: the file was touched, and its journal stays.
  bool LeftJournal() const { return leftJournal_; }

 private:
  const File& file_;
  fs::path journal_;
  WinError ready_ = WinError::None;
  bool locked_ = false;
  bool leftJournal_ = false;
};

// At an open or a rename: finishes a change that a killed process left, when there is one.
WinError Finish_Interrupted_Change(const fs::path& path);

// Once the file is erased: a journal left behind would otherwise be finished on whatever file
// takes its name.
void Drop_Interrupted_Change(const fs::path& path);

}  // namespace kiv
