// What a program knows of a sequential file when it takes a record number, and whether another
// program's insert or delete may have moved the record since. Where the marks of moves can be read
// (move_marks.h), they tell; where they cannot, the file's size and time of its last change stand
// in for them, and any change by another program counts as a move.
//
// Plain values, read with fstat on the descriptor that the caller holds open; nothing is kept open
// or locked here. Call under the change lock or the read lock (tail_journal.h), as the marks are.
#pragma once

#include <cstdint>
#include <optional>

#include "db/sequential/move_marks.h"
#include "platform/file.h"

namespace kiv {

// The file's size and the time of its last change, by which a program tells that others have
// changed it where the marks of moves cannot be read.
struct FileStamp {
  uint64_t size = 0;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;

  bool operator==(const FileStamp&) const = default;
};

// Nothing where it cannot be read, which tells no file from another.
std::optional<FileStamp> Stamp_Of(const File& file);

// What a program knows of the file when it takes a record number.
struct NumberNote {
  uint64_t generation = 0;  // the moves that it had then
  std::optional<FileStamp> stamp{};
  uint64_t series = 0;  // and the series that counted them
};

// The note of the open file as it is now, with the marks read under the lock.
NumberNote Note_Of(const MoveMarks& marks, const File& file);

// Where the marks are known, whether a move since the note may have changed a byte before `end`;
// where they are not, whether another program has changed the file at all since. A stamp that
// cannot be read, then or now, counts as changed.
bool Moved_Since(const NumberNote& note, const MoveMarks& marks, uint64_t end, const File& file);

}  // namespace kiv
