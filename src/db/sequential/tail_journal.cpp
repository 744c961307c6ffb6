#include "db/sequential/tail_journal.h"

#include <fmt/format.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include "platform/bytes.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

// The layout of a journal, little-endian: the mark, the offset of the change, the length of what
// follows it, the file's size before the change; those bytes; the CRC-32 of all that precedes.
constexpr std::string_view kMark = "KIVTAIL1";
constexpr size_t kHeadSize = kMark.size() + 3 * sizeof(uint64_t);
constexpr size_t kCrcSize = sizeof(uint32_t);
constexpr uint64_t kChunkSize = 1 << 20;
// Far beyond the end of any file, so that it never meets a lock that a program takes on a record.
constexpr off_t kLockedByte = std::numeric_limits<off_t>::max() - 1;

struct Change {
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t sizeBefore = 0;

  uint64_t SizeAfter() const { return offset + length; }
};

fs::path Journal_Of(const fs::path& path) {
  fs::path journal = path;
  journal += "-journal";
  return journal;
}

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
  if (Failed(journal.ReadAt(0, kHeadSize, bytes)) || bytes.size() != kHeadSize) return {};
  ByteReader head(bytes);
  if (head.Bytes(kMark.size()) != kMark) return {};
  const Change change{.offset = head.U64(), .length = head.U64(), .sizeBefore = head.U64()};
  if (change.length > std::numeric_limits<uint64_t>::max() - kHeadSize - kCrcSize ||
      journal.Size() != kHeadSize + change.length + kCrcSize) {
    return {};
  }
  uint32_t crc = Crc_Update(0, bytes);
  for (uint64_t done = 0; done < change.length; done += bytes.size()) {
    if (Failed(
            journal.ReadAt(kHeadSize + done, std::min(change.length - done, kChunkSize), bytes)) ||
        bytes.empty()) {
      return {};
    }
    crc = Crc_Update(crc, bytes);
  }
  if (Failed(journal.ReadAt(kHeadSize + change.length, kCrcSize, bytes)) ||
      bytes.size() != kCrcSize || Load<uint32_t>(bytes.data()) != crc) {
    return {};
  }
  return change;
}

// Idempotent, so a kill in the middle of it does no harm either.
WinError Apply(const File& file, const File& journal, const Change& change) {
  std::string chunk;
  for (uint64_t done = 0; done < change.length; done += chunk.size()) {
    const uint64_t count = std::min(change.length - done, kChunkSize);
    if (const WinError error = journal.ReadAt(kHeadSize + done, count, chunk); Failed(error))
      return error;
    if (chunk.size() != count) return WinError::EndOfFile;
    if (const WinError error = file.WriteAt(change.offset + done, chunk); Failed(error))
      return error;
  }
  if (const WinError error = file.Truncate(change.SizeAfter()); Failed(error)) return error;
  return file.Sync();
}

// Under the lock.
WinError Finish_Locked(const File& file, const fs::path& path) {
  const fs::path journalPath = Journal_Of(path);
  File journal;
  if (const WinError error = journal.Open(journalPath, O_RDONLY); Failed(error))
    return error == WinError::FileNotFound || error == WinError::PathNotFound ? WinError::None
                                                                              : error;
  // Between the sizes that the change passes through, or the journal belongs to another file of
  // this name.
  const std::optional<Change> change = Read_Journal(journal);
  const uint64_t size = file.Size();
  if (change && size >= std::min(change->sizeBefore, change->SizeAfter()) &&
      size <= std::max(change->sizeBefore, change->SizeAfter())) {
    if (const WinError error = Apply(file, journal, *change); Failed(error)) return error;
    Log_Force_Line(
        fmt::format("{}: an insert or delete that was cut short has been finished", path.string()),
        "SEQ");
  }
  return Remove_For_Good(journalPath);
}

}  // namespace

TailChange::TailChange(const File& file, const fs::path& path)
    : file_(file), journal_(Journal_Of(path)) {
  ready_ = Lock(file_, F_WRLCK);
  locked_ = !Failed(ready_);
  if (locked_) ready_ = Finish_Locked(file_, path);
}

TailChange::~TailChange() {
  if (locked_) Lock(file_, F_UNLCK);
}

WinError TailChange::ReplaceTail(uint64_t offset, std::string_view inserted, uint64_t keptFrom) {
  if (Failed(ready_)) return ready_;
  const uint64_t sizeBefore = file_.Size();
  keptFrom = std::min(keptFrom, sizeBefore);
  const Change change{.offset = offset,
                      .length = inserted.size() + (sizeBefore - keptFrom),
                      .sizeBefore = sizeBefore};

  File journal;
  const auto writeJournal = [&]() -> WinError {
    if (const WinError error = journal.Open(journal_, O_RDWR | O_CREAT | O_TRUNC); Failed(error))
      return error;
    ByteWriter head;
    head.Bytes(kMark).U64(change.offset).U64(change.length).U64(change.sizeBefore);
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
  return Finish_Locked(file, path);
}

void Drop_Interrupted_Change(const fs::path& path) { Remove(Journal_Of(path)); }

}  // namespace kiv
