// Where inserts and deletes have moved the records of a sequential file, so that a program that
// holds a record number can tell whether another program has moved that record since it took it.
//
// The marks live with the file's inode, in the extended attribute "user.kiv.moves", so they follow
// its links and renames, die with it, and every program that has it open sees the same. They are
// written under the change lock (tail_journal.h) and read under it or under the read lock. A file
// system that keeps no extended attributes keeps no marks: nothing is then known to have moved.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/file.h"

namespace kiv {

struct MoveMarks {
  // How many of the last moves are kept; a number taken before them counts as moved.
  static constexpr size_t kKept = 6;

  bool known = true;        // false where the file system keeps no marks
  uint64_t generation = 0;  // moves since the file was made
  // The offsets from which the last moves changed the file, newest first.
  std::vector<uint64_t> from{};

  // Whether a move since generation `noted` may have changed a byte before `end`.
  bool MovedBefore(uint64_t end, uint64_t noted) const;
};

// Nothing is known when they cannot be read.
MoveMarks Read_Move_Marks(const File& file);

// Before the file's bytes from `from` on move or go. On failure nothing was changed.
WinError Add_Move_Mark(const File& file, MoveMarks& marks, uint64_t from);

}  // namespace kiv
