// Changes in the middle of a sequential file that a kill or a power cut cannot leave half done.
//
// An insert or a delete moves every record after it. Before the file is touched, the journal
// "NAME-journal" beside it receives what the file is to hold from the change on, and reaches the
// disk. The file is then changed in place and flushed, and the journal removed for good, its folder
// synced, so that no power cut brings it back over later writes. A journal that a killed process
// left behind is finished by the next change, read or open, in any process; one that was cut while
// it was written is dropped, since the file was not touched yet.
//
// A lock on a byte far beyond the end of the file, which dies with its process, keeps two
// processes from changing the file, or finishing a journal, at once, and readers, who share it,
// from seeing a change half made. The file keeps its bytes, its inode and its links, so other
// programs that hold it open go on with it. A journal names its file by its size, by the bytes
// just before the change, which the change never touches, and by every byte that it will write
// over as they were; one that belongs to another file is dropped, and says so in the log. Every
// change that moves records leaves a mark (move_marks.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "db/sequential/move_marks.h"
#include "platform/file.h"

namespace kiv {

// Takes, in order and a piece at a time, what the file is to hold from a change on.
using TailPut = std::function<WinError(std::string_view bytes)>;
// Hands all of it to `put`, and answers its first failure.
using TailContent = std::function<WinError(const TailPut& put)>;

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
  // The moves of the file's records, those of this change included.
  const MoveMarks& Marks() const { return marks_; }
  // False where the lock could not be taken, as on a file system that takes none.
  bool Locked() const { return locked_; }

  // Makes the file hold `inserted` at `offset`, then what lay from `keptFrom` to its end, and end
  // there. On failure the file is as it was: a change that fails once the file has been touched is
  // put back from the journal. Where it can be put back no more, the journal, marked to be put
  // back where the disk lets it be, stays for the next change, read or open to put it back, and
  // the change is Unsettled(). A file that no longer has the name that it was opened by, or whose
  // state cannot be read, is not changed.
  WinError ReplaceTail(uint64_t offset, std::string_view inserted, uint64_t keptFrom);
  // Makes the file hold, from `offset` on, the `length` bytes that `content` gives, and end there.
  // They pass through the journal a piece at a time, so a change of any size takes little memory.
  WinError ReplaceTail(uint64_t offset, uint64_t length, const TailContent& content);
  // After a failure: the file was touched before it was put back, or left unsettled.
  bool Touched() const { return touched_; }
  // After a failure: the file could not be put back, and must not be used until an open has
  // settled it. The log says why, and what the open will do.
  bool Unsettled() const { return unsettled_; }
  // The error of a sync of the file that failed, here or in finishing a journal: what had not
  // reached the disk before may have been dropped, whatever a later sync answers.
  WinError SyncFailure() const { return syncFailure_; }
  // Cuts the file to `size`, which needs no journal: a file is truncated whole or not at all. A
  // file that no longer has the name that it was opened by is not cut, as its marks lie beside it.
  WinError Cut(uint64_t size);

 private:
  // As above, where the bytes that `content` gives end with what the file holds from `keptFrom` to
  // its end, which the journal then holds only once.
  WinError ReplaceTail(uint64_t offset, uint64_t length, uint64_t keptFrom,
                       const TailContent& content);
  // Logs why, and answers the system's number for a file that is not there, or, for a file whose
  // state cannot be read, the error that says why.
  WinError RefuseUnnamed(WinError unreadable = WinError::None) const;

  const File& file_;
  fs::path path_;
  fs::path journal_;
  MoveMarks marks_;
  WinError ready_ = WinError::None;
  bool locked_ = false;
  bool touched_ = false;
  bool unsettled_ = false;
  WinError syncFailure_ = WinError::None;
};

// Held around a read: waits for another process's change to end, and has a change that a killed
// process left finished first. `file` must outlive this.
class TailRead {
 public:
  // `journal` is Journal_Of(path), which a reader that reads often keeps.
  TailRead(const File& file, const fs::path& path, const fs::path& journal);
  TailRead(const TailRead&) = delete;
  TailRead& operator=(const TailRead&) = delete;
  ~TailRead();

  // When it is not None, the file may be half changed and must not be read.
  WinError Ready() const { return ready_; }
  // As they are while this lasts.
  MoveMarks Marks() const { return Read_Move_Marks(file_, path_); }

 private:
  const File& file_;
  const fs::path& path_;
  WinError ready_ = WinError::None;
  bool locked_ = false;
};

// "NAME-journal", beside the file.
fs::path Journal_Of(const fs::path& path);

// At an open or a rename: finishes a change that a killed process left, when there is one. Its
// journal is judged by the file that it would be played into, and is played only into that file:
// `opened`, where the caller holds the file open, or else the file that stands at the name when it
// is opened here first. Where the name no longer leads to that file, as another user may have put a
// file of their own there, nothing is played and the call fails.
WinError Finish_Interrupted_Change(const fs::path& path, const File* opened = nullptr);

// Once the file is erased: a journal left behind would otherwise be finished on whatever file
// takes its name. Its marks go too.
void Drop_Interrupted_Change(const fs::path& path);

}  // namespace kiv
