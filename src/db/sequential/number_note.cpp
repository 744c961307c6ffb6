/*
 * Turns the marks and an fstat into a note, and later weighs the file's state against it.
 */
#include "db/sequential/number_note.h"

#include <sys/stat.h>

namespace kiv {

std::optional<FileStamp> Stamp_Of(const File& file) {
  struct stat status {};
  if (fstat(file.Get(), &status) != 0) return std::nullopt;
  return FileStamp{static_cast<uint64_t>(status.st_size), status.st_mtim.tv_sec,
                   status.st_mtim.tv_nsec};
}

// The stamp is taken even when the marks are known, since they may be unreadable by the time the
// note is judged.
NumberNote Note_Of(const MoveMarks& marks, const File& file) {
  return {marks.generation, Stamp_Of(file), marks.series};
}

bool Moved_Since(const NumberNote& note, const MoveMarks& marks, uint64_t end, const File& file) {
  if (marks.known) return marks.MovedBefore(end, note.series, note.generation);
  const std::optional<FileStamp> now = Stamp_Of(file);
  // Two empty stamps would compare equal and pass for an unchanged file, so each is tested first.
  return !note.stamp || !now || *note.stamp != *now;
}

}  // namespace kiv
