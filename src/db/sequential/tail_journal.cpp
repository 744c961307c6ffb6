#include "db/sequential/tail_journal.h"

#include <fmt/format.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include "db/sequential/move_marks.h"
#include "platform/bytes.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

// The layout of a journal, little-endian: the mark, the offset of the change, the length of what
// follows it, the file's size before the change, how many of the bytes just before the offset
// are guarded and their CRC-32; those bytes; the CRC-32 of all that precedes. The change never
// touches the guarded bytes, so they tell the file that the journal belongs to from another of
// its size. A journal of the first layout has no guard.
constexpr std::string_view kMark = "KIVTAIL2";
constexpr std::string_view kUnguardedMark = "KIVTAIL1";
constexpr size_t kHeadSize = kMark.size() + 4 * sizeof(uint64_t) + sizeof(uint32_t);
constexpr size_t kUnguardedHeadSize = kMark.size() + 3 * sizeof(uint64_t);
constexpr uint64_t kGuardSize = 64 << 10;
constexpr size_t kCrcSize = sizeof(uint32_t);
constexpr uint64_t kChunkSize = 1 << 20;
// Far beyond the end of any file, so that it never meets a lock that a program takes on a record.
constexpr off_t kLockedByte = std::numeric_limits<off_t>::max() - 1;

struct Change {
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t sizeBefore = 0;
  uint64_t guarded = 0;
  uint32_t guardCrc = 0;
  size_t headSize = kHeadSize;

  uint64_t SizeAfter() const { return offset + length; }
};

WinError Outcome_Of(bool done) { return done ? WinError::None : Win_Error(errno); }

WinError Lock(const File& file, short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = kLockedByte;
  range.l_len = 1;
  return Outcome_Of(TEMP_FAILURE_RETRY(fcntl(file.Get(), F_OFD_SETLKW, &range)) == 0);
}

// zlib answers its initial value for a null pointer, which an empty view may hold.
uint32_t Crc_Update(uint32_t crc, std::string_view bytes) {
  if (bytes.empty()) return crc;
  return crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
}

// The CRC-32 of the `count` bytes of the file before `offset`.
WinError Guard_Crc(const File& file, uint64_t offset, uint64_t count, uint32_t& crc) {
  std::string bytes;
  if (const WinError error = file.ReadAt(offset - count, count, bytes); Failed(error)) return error;
  if (bytes.size() != count) return WinError::EndOfFile;
  crc = Crc_Update(0, bytes);
  return WinError::None;
}

WinError Remove(const fs::path& journal) {
  return Outcome_Of(unlink(journal.c_str()) == 0 || errno == ENOENT);
}

// A journal whose removal has not reached the disk may come back after a power cut, and be
// finished again over a file that has been written since. The file itself is whole either way.
WinError Remove_For_Good(const fs::path& journal) {
  if (unlink(journal.c_str()) != 0) return errno == ENOENT ? WinError::None : Win_Error(errno);
  Sync_Folder_Of(journal);
  return WinError::None;
}

// The change that a whole journal describes; nothing for one cut while it was written.
std::optional<Change> Read_Journal(const File& journal) {
  std::string bytes;
  if (Failed(journal.ReadAt(0, kHeadSize, bytes))) return {};
  ByteReader head(bytes);
  const std::string_view mark = head.Bytes(kMark.size());
  if (mark != kMark && mark != kUnguardedMark) return {};
  Change change{.offset = head.U64(), .length = head.U64(), .sizeBefore = head.U64()};
  if (mark == kMark) {
    change.guarded = head.U64();
    change.guardCrc = head.U32();
  } else {
    change.headSize = kUnguardedHeadSize;
    bytes.resize(std::min(bytes.size(), kUnguardedHeadSize));
  }
  if (!head.Ok() || change.guarded > change.offset ||
      change.length > std::numeric_limits<uint64_t>::max() - change.headSize - kCrcSize ||
      journal.Size() != change.headSize + change.length + kCrcSize) {
    return {};
  }
  uint32_t crc = Crc_Update(0, bytes);
  for (uint64_t done = 0; done < change.length; done += bytes.size()) {
    if (Failed(journal.ReadAt(change.headSize + done, std::min(change.length - done, kChunkSize),
                              bytes)) ||
        bytes.empty()) {
      return {};
    }
    crc = Crc_Update(crc, bytes);
  }
  if (Failed(journal.ReadAt(change.headSize + change.length, kCrcSize, bytes)) ||
      bytes.size() != kCrcSize || Load<uint32_t>(bytes.data()) != crc) {
    return {};
  }
  return change;
}

// The file is in one of the states that the change passes through: its size lies between the
// sizes before and after, and the bytes that the change never touches are as they were.
bool Belongs_To(const Change& change, const File& file) {
  const uint64_t size = file.Size();
  uint32_t crc = 0;
  return size >= std::min(change.sizeBefore, change.SizeAfter()) &&
         size <= std::max(change.sizeBefore, change.SizeAfter()) &&
         (change.guarded == 0 ||
          (!Failed(Guard_Crc(file, change.offset, change.guarded, crc)) && crc == change.guardCrc));
}

// Idempotent, so a kill in the middle of it does no harm either.
WinError Apply(const File& file, const File& journal, const Change& change) {
  std::string chunk;
  for (uint64_t done = 0; done < change.length; done += chunk.size()) {
    const uint64_t count = std::min(change.length - done, kChunkSize);
    if (const WinError error = journal.ReadAt(change.headSize + done, count, chunk); Failed(error))
      return error;
    if (chunk.size() != count) return WinError::EndOfFile;
    if (const WinError error = file.WriteAt(change.offset + done, chunk); Failed(error))
      return error;
  }
  if (const WinError error = file.Truncate(change.SizeAfter()); Failed(error)) return error;
  return file.Sync();
}

// Under the lock. Records that a finished change moves are marked as moved.
WinError Finish_Locked(const File& file, const fs::path& path, MoveMarks& marks) {
  const fs::path journalPath = Journal_Of(path);
  File journal;
  if (const WinError error = journal.Open(journalPath, O_RDONLY); Failed(error))
    return error == WinError::FileNotFound || error == WinError::PathNotFound ? WinError::None
                                                                              : error;
  // One that was cut while it was written is dropped without a word: the file was not touched.
  const std::optional<Change> change = Read_Journal(journal);
  if (change && Belongs_To(*change, file)) {
    if (const WinError error = Add_Move_Mark(file, marks, change->offset); Failed(error))
      return error;
    if (const WinError error = Apply(file, journal, *change); Failed(error)) return error;
    Log_Force_Line(
        fmt::format("{}: an insert or delete that was cut short has been finished", path.string()),
        "SEQ");
  } else if (change) {
    Log_Force_Line(fmt::format("{} belongs to another file: it is dropped, and the file is left "
                               "as it is",
                               journalPath.string()),
                   "SEQ");
  }
  return Remove_For_Good(journalPath);
}

bool Journal_Is_There(const fs::path& journal) { return access(journal.c_str(), F_OK) == 0; }

}  // namespace

fs::path Journal_Of(const fs::path& path) {
  fs::path journal = path;
  journal += "-journal";
  return journal;
}

TailChange::TailChange(const File& file, const fs::path& path)
    : file_(file), journal_(Journal_Of(path)) {
  ready_ = Lock(file_, F_WRLCK);
  locked_ = !Failed(ready_);
  if (!locked_) return;
  marks_ = Read_Move_Marks(file_);
  ready_ = Finish_Locked(file_, path, marks_);
}

WinError TailChange::Cut(uint64_t size) {
  // Where no lock can be taken, a file is cut as it was before there was one.
  if (locked_ && Failed(ready_)) return ready_;
  if (const WinError error = Add_Move_Mark(file_, marks_, size); Failed(error)) return error;
  return file_.Truncate(size);
}

TailChange::~TailChange() {
  if (locked_) Lock(file_, F_UNLCK);
}

WinError TailChange::ReplaceTail(uint64_t offset, std::string_view inserted, uint64_t keptFrom) {
  if (Failed(ready_)) return ready_;
  const uint64_t sizeBefore = file_.Size();
  keptFrom = std::min(keptFrom, sizeBefore);
  Change change{.offset = offset,
                .length = inserted.size() + (sizeBefore - keptFrom),
                .sizeBefore = sizeBefore,
                .guarded = std::min(offset, kGuardSize)};
  if (const WinError error = Guard_Crc(file_, offset, change.guarded, change.guardCrc);
      Failed(error)) {
    return error;
  }

  File journal;
  const auto writeJournal = [&]() -> WinError {
    if (const WinError error = journal.Open(journal_, O_RDWR | O_CREAT | O_TRUNC); Failed(error))
      return error;
    ByteWriter head;
    head.Bytes(kMark)
        .U64(change.offset)
        .U64(change.length)
        .U64(change.sizeBefore)
        .U64(change.guarded)
        .U32(change.guardCrc);
    uint32_t crc = Crc_Update(Crc_Update(0, head.View()), inserted);
    if (const WinError error = journal.Write(head.View()); Failed(error)) return error;
    if (const WinError error = journal.Write(inserted); Failed(error)) return error;
    std::string chunk;
    for (uint64_t from = keptFrom; from < sizeBefore; from += chunk.size()) {
      const uint64_t count = std::min(sizeBefore - from, kChunkSize);
      if (const WinError error = file_.ReadAt(from, count, chunk); Failed(error)) return error;
      if (chunk.size() != count) return WinError::EndOfFile;
      if (const WinError error = journal.Write(chunk); Failed(error)) return error;
      crc = Crc_Update(crc, chunk);
    }
    ByteWriter tail;
    if (const WinError error = journal.Write(tail.U32(crc).View()); Failed(error)) return error;
    if (const WinError error = journal.Sync(); Failed(error)) return error;
    // The journal's name must reach the disk before the file changes.
    return Sync_Folder_Of(journal_);
  };
  if (const WinError error = writeJournal(); Failed(error)) {
    Remove_For_Good(journal_);
    return error;
  }

  if (const WinError error = Add_Move_Mark(file_, marks_, offset); Failed(error)) {
    Remove_For_Good(journal_);
    return error;
  }
  // A full disk is met while every record is still in its place.
  if (change.SizeAfter() > sizeBefore) {
    const std::string room(change.SizeAfter() - sizeBefore, '\0');
    if (const WinError error = file_.WriteAt(sizeBefore, room); Failed(error)) {
      leftJournal_ = Failed(file_.Truncate(sizeBefore)) || Failed(Remove_For_Good(journal_));
      return error;
    }
  }
  leftJournal_ = true;
  if (const WinError error = Apply(file_, journal, change); Failed(error)) return error;
  if (const WinError error = Remove_For_Good(journal_); Failed(error)) return error;
  leftJournal_ = false;
  return WinError::None;
}

WinError Finish_Interrupted_Change(const fs::path& path) {
  const fs::path journal = Journal_Of(path);
  if (access(journal.c_str(), F_OK) != 0) return WinError::None;
  File file;
  if (const WinError error = file.Open(path, O_RDWR); Failed(error)) {
    // A journal without its file belongs to nothing.
    if (error == WinError::FileNotFound || error == WinError::PathNotFound)
      return Remove_For_Good(journal);
    return error;
  }
  if (const WinError error = Lock(file, F_WRLCK); Failed(error)) return error;
  MoveMarks marks = Read_Move_Marks(file);
  return Finish_Locked(file, path, marks);
}

TailRead::TailRead(const File& file, const fs::path& path, const fs::path& journal) : file_(file) {
  for (;;) {
    locked_ = !Failed(Lock(file_, F_RDLCK));
    // Where no lock can be taken, a read goes on as it did before there was one.
    if (!locked_ || !Journal_Is_There(journal)) break;
    // A killed process left a change half done: finished, it may be read.
    Lock(file_, F_UNLCK);
    locked_ = false;
    if (ready_ = Finish_Interrupted_Change(path); Failed(ready_)) return;
  }
}

TailRead::~TailRead() {
  if (locked_) Lock(file_, F_UNLCK);
}

void Drop_Interrupted_Change(const fs::path& path) { Remove(Journal_Of(path)); }

}  // namespace kiv
