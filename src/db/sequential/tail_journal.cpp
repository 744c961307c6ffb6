#include "db/sequential/tail_journal.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <vector>

#include "db/sequential/move_marks.h"
#include "platform/bytes.h"
#include "platform/holder_mark.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

// The layout of a journal, little-endian: the mark, the offset of the change, the length of what
// follows it, the file's size before the change, how many of the bytes just before the offset
// are guarded and their CRC-32, how many from the offset on are guarded and the CRC-32 of each
// of their blocks as they were; then what the file is to hold from the offset on; the CRC-32 of
// all that precedes. The change never touches the bytes before the offset, and leaves each block
// after it as it was or as the journal has it, so the guards tell the file that the journal
// belongs to from another of its size, even when the change is at its very start. A journal of
// the second layout guards only the bytes before the offset, one of the first none.
constexpr std::string_view kMark = "KIVTAIL3";
constexpr std::string_view kGuardedBeforeMark = "KIVTAIL2";
constexpr std::string_view kUnguardedMark = "KIVTAIL1";
constexpr size_t kGuardedBeforeHeadSize = kMark.size() + 4 * sizeof(uint64_t) + sizeof(uint32_t);
constexpr size_t kUnguardedHeadSize = kMark.size() + 3 * sizeof(uint64_t);
constexpr uint64_t kGuardSize = 64 << 10;
// A write that a kill or a power cut cuts short ends at a multiple of the sector.
constexpr uint64_t kBlockSize = 512;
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
  uint64_t guardedAfter = 0;
  std::vector<uint32_t> blockCrcs{};  // of the bytes guarded after the offset, as they were
  size_t headSize = kGuardedBeforeHeadSize;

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

// Calls `block` with the start and end of each block of the bytes from `from` that `count` spans.
template <class Block>
void For_Each_Block(uint64_t from, uint64_t count, const Block& block) {
  for (uint64_t start = from, end = 0; start < from + count; start = end) {
    end = std::min((start / kBlockSize + 1) * kBlockSize, from + count);
    block(start, end);
  }
}

uint64_t Block_Count(uint64_t from, uint64_t count) {
  return count == 0 ? 0 : (from + count - 1) / kBlockSize - from / kBlockSize + 1;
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
  if (Failed(journal.ReadAt(0, kGuardedBeforeHeadSize + sizeof(uint64_t), bytes))) return {};
  ByteReader head(bytes);
  const std::string_view mark = head.Bytes(kMark.size());
  Change change{.offset = head.U64(), .length = head.U64(), .sizeBefore = head.U64()};
  if (mark == kMark || mark == kGuardedBeforeMark) {
    change.guarded = head.U64();
    change.guardCrc = head.U32();
  } else if (mark == kUnguardedMark) {
    change.headSize = kUnguardedHeadSize;
  } else {
    return {};
  }
  if (mark == kMark) {
    change.guardedAfter = head.U64();
    if (!head.Ok() || change.offset > change.sizeBefore ||
        change.guardedAfter > std::min(kGuardSize, change.sizeBefore - change.offset)) {
      return {};
    }
    const uint64_t blocks = Block_Count(change.offset, change.guardedAfter);
    change.headSize = head.Position() + blocks * sizeof(uint32_t);
    if (Failed(journal.ReadAt(0, change.headSize, bytes)) || bytes.size() != change.headSize)
      return {};
    head = ByteReader(bytes);
    head.Seek(change.headSize - blocks * sizeof(uint32_t));
    for (uint64_t block = 0; block < blocks; ++block) change.blockCrcs.push_back(head.U32());
  }
  if (!head.Ok() || bytes.size() < change.headSize || change.guarded > change.offset ||
      change.length > std::numeric_limits<uint64_t>::max() - change.headSize - kCrcSize ||
      journal.Size() != change.headSize + change.length + kCrcSize) {
    return {};
  }
  bytes.resize(change.headSize);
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

// A block from the offset on holds what it held before the change, or what the journal has for
// it; what lies past the file's new end the change cuts off.
bool Block_Belongs(const Change& change, const File& file, const File& journal, uint64_t start,
                   uint64_t end, uint32_t crcBefore) {
  std::string bytes;
  if (Failed(file.ReadAt(start, end - start, bytes))) return false;
  if (bytes.size() == end - start && Crc_Update(0, bytes) == crcBefore) return true;
  const uint64_t newEnd = std::min(end, change.SizeAfter());
  if (newEnd <= start) return bytes.empty();
  if (bytes.size() < newEnd - start) return false;
  std::string journaled;
  return !Failed(journal.ReadAt(change.headSize + (start - change.offset), newEnd - start,
                                journaled)) &&
         std::string_view(bytes).substr(0, newEnd - start) == journaled;
}

// The file is in one of the states that the change passes through: its size lies between the
// sizes before and after, the bytes that the change never touches are as they were, and those
// that it writes first are as they were or as it writes them.
bool Belongs_To(const Change& change, const File& file, const File& journal) {
  const uint64_t size = file.Size();
  uint32_t crc = 0;
  if (size < std::min(change.sizeBefore, change.SizeAfter()) ||
      size > std::max(change.sizeBefore, change.SizeAfter()) ||
      (change.guarded != 0 &&
       (Failed(Guard_Crc(file, change.offset, change.guarded, crc)) || crc != change.guardCrc))) {
    return false;
  }
  size_t block = 0;
  bool belongs = true;
  For_Each_Block(change.offset, change.guardedAfter, [&](uint64_t start, uint64_t end) {
    belongs = belongs && Block_Belongs(change, file, journal, start, end, change.blockCrcs[block]);
    ++block;
  });
  return belongs;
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
  // Where locks do not reach another program that holds the file, the lock was granted while that
  // program may be in the middle of the change: its journal is its own to finish.
  if (const std::optional<Holder> other = Find_Holder_Beyond_Locks(path, nullptr)) {
    Log_Force_Line(fmt::format("{}: {} holds the file, and its locks cannot be seen here: the "
                               "share does not carry locks between them, so its journal is left "
                               "to it and the file is not changed",
                               path.string(), other->Describe()),
                   "SEQ");
    return WinError::SharingViolation;
  }
  // One that was cut while it was written is dropped without a word: the file was not touched.
  const std::optional<Change> change = Read_Journal(journal);
  if (change && Belongs_To(*change, file, journal)) {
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

// Whether the path still leads to the open file: another program, or an operator, may have
// renamed or removed it since it was opened, and a journal beside the old name would then finish
// nothing, or be taken for another file's.
bool Still_Named(const File& file, const fs::path& path) {
  struct stat named {};
  struct stat opened {};
  return stat(path.c_str(), &named) == 0 && fstat(file.Get(), &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

}  // namespace

fs::path Journal_Of(const fs::path& path) {
  fs::path journal = path;
  journal += "-journal";
  return journal;
}

TailChange::TailChange(const File& file, const fs::path& path)
    : file_(file), path_(path), journal_(Journal_Of(path)) {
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
  if (!Still_Named(file_, path_)) {
    Log_Force_Line(fmt::format("{} has been renamed or removed since it was opened: its records "
                               "are not moved",
                               path_.string()),
                   "SEQ");
    return WinError::FileNotFound;
  }
  const uint64_t sizeBefore = file_.Size();
  keptFrom = std::min(keptFrom, sizeBefore);
  Change change{.offset = offset,
                .length = inserted.size() + (sizeBefore - keptFrom),
                .sizeBefore = sizeBefore,
                .guarded = std::min(offset, kGuardSize),
                .guardedAfter = std::min(sizeBefore - std::min(offset, sizeBefore), kGuardSize)};
  if (const WinError error = Guard_Crc(file_, offset, change.guarded, change.guardCrc);
      Failed(error)) {
    return error;
  }
  std::string guardedAfter;
  if (const WinError error = file_.ReadAt(offset, change.guardedAfter, guardedAfter);
      Failed(error)) {
    return error;
  }
  if (guardedAfter.size() != change.guardedAfter) return WinError::EndOfFile;
  For_Each_Block(offset, change.guardedAfter, [&](uint64_t start, uint64_t end) {
    change.blockCrcs.push_back(
        Crc_Update(0, std::string_view(guardedAfter).substr(start - offset, end - start)));
  });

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
        .U32(change.guardCrc)
        .U64(change.guardedAfter);
    for (const uint32_t blockCrc : change.blockCrcs) head.U32(blockCrc);
    change.headSize = head.View().size();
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
