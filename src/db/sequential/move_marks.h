// Where inserts and deletes have moved the records of a sequential file, so that a program that
// holds a record number can tell whether another program has moved that record since it took it.
//
// The marks live in "NAME-moves" beside the file, which every file system that holds the file can
// keep, and which names the file it belongs to by its inode. They are written under the change
// lock (tail_journal.h) and read under it or under the read lock. Before there was a side file
// they lived in the file's extended attribute "user.kiv.moves"; a file that has no side file yet
// starts from what that holds. Where the marks cannot be read, are damaged, or the file no longer
// has the name it was opened by, nothing is known of the moves.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/file.h"

namespace kiv {

struct MoveMarks {
  // How many of the last moves are kept; a number taken before them counts as moved.
  static constexpr size_t kKept = 6;

  bool known = true;
  WinError unknownWhy = WinError::None;  // why they are not known
  // The side file is there but damaged: the next move begins the marks anew.
  bool damaged = false;
  // Marks begun anew after damage count in a series of their own, so that no number taken while
  // the lost count held is judged by the new one.
  uint64_t series = 0;
  uint64_t generation = 0;  // moves in the series
  // The offsets from which the last moves changed the file, newest first.
  std::vector<uint64_t> from{};

  // Whether a move since generation `noted` of `series` may have changed a byte before `end`.
  bool MovedBefore(uint64_t end, uint64_t series, uint64_t noted) const;
};

// "NAME-moves", beside the file.
fs::path Marks_Of(const fs::path& path);

// The marks of the open file, which `path` names.
MoveMarks Read_Move_Marks(const File& file, const fs::path& path);

// Before the file's bytes from `from` on move or go. On failure nothing was changed, and the move
// must not be made: others could not tell it, and the log says why. Marks that are not known
// cannot be added to, unless they were damaged: those begin anew.
WinError Add_Move_Mark(const File& file, const fs::path& path, MoveMarks& marks, uint64_t from);

// Under the change lock, once the file has taken its new name.
void Rename_Move_Marks(const fs::path& from, const fs::path& to);

// Once the file is erased.
void Drop_Move_Marks(const fs::path& path);

}  // namespace kiv
