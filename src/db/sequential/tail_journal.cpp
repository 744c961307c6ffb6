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
#include "platform/disk.h"
#include "platform/holder_mark.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

// The layout of a journal, little-endian: the mark, the offset of the change, the length of what
// the file is to hold from the offset on, the file's size before the change, how many of the bytes
// just before the offset are guarded and their CRC-32, and where the bytes begin that the change
// keeps, moved; then the file's bytes from the offset to there, as they were; then what the file
// is to hold from the offset on, which ends with the kept bytes; the CRC-32 of all that precedes.
// So the journal holds every byte that the change writes over, as it was. The change never touches
// the bytes before the offset, and leaves each block after it as it was or as the journal has it,
// so the journal is finished only over the bytes that it was written against, even when the
// change is at the very start of the file.
//
// The run-time wrote three layouts before: the third guarded the first 64 KiB from the offset on
// by the CRC-32 of their blocks, which followed their count, before what the file is to hold; the
// second only the bytes before the offset; the first none.
constexpr std::string_view kMark = "KIVTAIL4";
// A journal of this layout whose change failed, and is put back rather than finished: its mark is
// written over the first, in one write of one block, and its CRC-32 stays that of the journal as it
// was written.
constexpr std::string_view kPutBackMark = "KIVBACK4";
constexpr std::string_view kWindowMark = "KIVTAIL3";
constexpr std::string_view kGuardedBeforeMark = "KIVTAIL2";
constexpr std::string_view kUnguardedMark = "KIVTAIL1";
constexpr size_t kGuardedBeforeHeadSize = kMark.size() + 4 * sizeof(uint64_t) + sizeof(uint32_t);
constexpr size_t kHeadSize = kGuardedBeforeHeadSize + sizeof(uint64_t);
constexpr size_t kUnguardedHeadSize = kMark.size() + 3 * sizeof(uint64_t);
constexpr uint64_t kGuardSize = 64 << 10;
// A write that a kill or a power cut cuts short on a disk ends at a multiple of the sector. A file
// system may also write fewer bytes than it was asked to and leave the rest to the writer, ending
// anywhere, as a FUSE file system may: a kill then leaves a block that is partly written.
constexpr uint64_t kBlockSize = 512;
constexpr size_t kCrcSize = sizeof(uint32_t);
// Pieces of the file are read and written on its own multiples of this, which are multiples of a
// block, so that no block is written by two calls.
constexpr uint64_t kChunkSize = 1 << 20;
// Far beyond the end of any file, so that it never meets a lock that a program takes on a record.
constexpr off_t kLockedByte = std::numeric_limits<off_t>::max() - 1;

struct Change {
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t sizeBefore = 0;
  uint64_t guarded = 0;
  uint32_t guardCrc = 0;
  uint64_t guardedAfter = 0;  // how many bytes from the offset on the journal can tell
  // Where what the file is to hold lies in the journal.
  uint64_t contentAt = kGuardedBeforeHeadSize;
  // The layout before: where the CRC-32 of the guarded blocks after the offset lie.
  std::optional<uint64_t> crcsAt{};
  // This layout: from where the bytes are kept, and where the bytes before that lie as they were.
  uint64_t keptFrom = 0;
  uint64_t removedAt = 0;
  bool putBack = false;

  uint64_t SizeAfter() const { return offset + length; }
  // Where the kept bytes begin in what the file is to hold.
  uint64_t KeptAt() const { return length - (sizeBefore - keptFrom); }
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

// The end of the piece of the file that holds `position`.
uint64_t Chunk_End(uint64_t position) { return (position / kChunkSize + 1) * kChunkSize; }

// Reads exactly `count` bytes.
WinError Read_Exactly(const File& file, uint64_t offset, uint64_t count, std::string& bytes) {
  if (const WinError error = file.ReadAt(offset, count, bytes); Failed(error)) return error;
  return bytes.size() == count ? WinError::None : WinError::EndOfFile;
}

// The CRC-32 of the `count` bytes of the file before `offset`.
WinError Guard_Crc(const File& file, uint64_t offset, uint64_t count, uint32_t& crc) {
  std::string bytes;
  if (const WinError error = Read_Exactly(file, offset - count, count, bytes); Failed(error))
    return error;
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

// A journal whose removal has not reached the disk may come back after a power cut, and is then
// finished or put back again over the file as it is, which changes nothing, or found to belong to
// the file no more once it has been written since. The file is whole either way, and goes on; the
// log says that the removal is not sure.
WinError Remove_For_Good(const fs::path& journal) {
  if (unlink(journal.c_str()) != 0) return errno == ENOENT ? WinError::None : Win_Error(errno);
  if (const WinError error = Sync_Folder_Of(journal); Failed(error)) {
    Log_Force_Line(fmt::format("{} has been removed, but its folder could not be synced (system "
                               "error {}): a power cut may bring it back",
                               journal.string(), Number_Of(error)),
                   "SEQ");
  }
  return WinError::None;
}

// A journal that kiv did not make, as a link or a pipe that somebody else put at its name, is
// neither finished nor written over, nor removed: the file is not changed while it is there.
WinError Refuse_Journal(const fs::path& journal, WinError why, const DiskRefusal& refusal) {
  const std::string what = why == WinError::CantAccessFile || !refusal.data.empty() ? refusal.Line()
                           : why == WinError::AlreadyExists
                               ? fmt::format("{} was made by somebody else", journal.string())
                               : fmt::format("{} cannot be opened", journal.string());
  Log_Force_Line(
      fmt::format("{} (system error {}): the file beside it is not changed", what, Number_Of(why)),
      "SEQ");
  return why;
}

// The state of the open file, against which the owner of a journal beside it is judged.
WinError Status_Of(const File& file, struct stat& status) {
  return fstat(file.Get(), &status) == 0 ? WinError::None : Win_Error(errno);
}

// A journal of a user who could not have changed the file is not the file's: it is neither
// finished nor removed, and the file is used as it stands. One whose owner cannot be told is
// refused with the file.
bool Left_To_Its_Owner(const DiskRefusal& refusal) {
  if (refusal.data.empty() || refusal.unknowable) return false;
  Log_Force_Line(fmt::format("{}: it is not taken for the file's journal, and the file is used as "
                             "it stands",
                             refusal.Line()),
                 "SEQ");
  return true;
}

// The head of a journal of any layout; nothing for one that is not whole.
std::optional<Change> Read_Head(const File& journal) {
  std::string bytes;
  if (Failed(journal.ReadAt(0, kHeadSize, bytes))) return {};
  ByteReader head(bytes);
  const std::string_view mark = head.Bytes(kMark.size());
  Change change{.offset = head.U64(), .length = head.U64(), .sizeBefore = head.U64()};
  const bool isLatest = mark == kMark || mark == kPutBackMark;
  if (isLatest || mark == kWindowMark || mark == kGuardedBeforeMark) {
    change.guarded = head.U64();
    change.guardCrc = head.U32();
  } else if (mark == kUnguardedMark) {
    change.contentAt = kUnguardedHeadSize;
  } else {
    return {};
  }
  const uint64_t last = isLatest || mark == kWindowMark ? head.U64() : 0;
  if (!head.Ok() || change.offset > change.sizeBefore || change.guarded > change.offset ||
      change.length > std::numeric_limits<uint64_t>::max() / 4) {
    return {};
  }
  if (isLatest) {
    change.putBack = mark == kPutBackMark;
    change.keptFrom = last;
    if (change.keptFrom < change.offset || change.keptFrom > change.sizeBefore ||
        change.sizeBefore - change.keptFrom > change.length) {
      return {};
    }
    change.guardedAfter = change.sizeBefore - change.offset;
    change.removedAt = kHeadSize;
    change.contentAt = kHeadSize + (change.keptFrom - change.offset);
  } else if (mark == kWindowMark) {
    change.guardedAfter = last;
    if (change.guardedAfter > std::min(kGuardSize, change.sizeBefore - change.offset)) return {};
    change.crcsAt = kHeadSize;
    change.contentAt = kHeadSize + Block_Count(change.offset, change.guardedAfter) * kCrcSize;
  }
  return change;
}

// The change that a whole journal describes; nothing for one cut while it was written. A journal
// that cannot be read is no journal cut short: it may be all that can put the file right.
WinError Read_Journal(const File& journal, std::optional<Change>& whole) {
  whole.reset();
  const std::optional<Change> change = Read_Head(journal);
  if (!change) return WinError::None;
  const uint64_t size = change->contentAt + change->length;
  uint64_t journalSize = 0;
  if (const WinError error = journal.Size(journalSize); Failed(error)) return error;
  if (journalSize != size + kCrcSize) return WinError::None;
  std::string bytes;
  uint32_t crc = 0;
  for (uint64_t done = 0; done < size; done += bytes.size()) {
    if (const WinError error = journal.ReadAt(done, std::min(size - done, kChunkSize), bytes);
        Failed(error)) {
      return error;
    }
    if (bytes.empty()) return WinError::None;
    // As it was written, before it was marked to be put back.
    if (done == 0 && change->putBack) bytes.replace(0, kMark.size(), kMark);
    crc = Crc_Update(crc, bytes);
  }
  if (const WinError error = Read_Exactly(journal, size, kCrcSize, bytes); Failed(error))
    return error == WinError::EndOfFile ? WinError::None : error;
  if (Load<uint32_t>(bytes.data()) == crc) whole = change;
  return WinError::None;
}

// What the file held from `from` to `to`, as a journal of this layout has it.
WinError Bytes_Before(const Change& change, const File& journal, uint64_t from, uint64_t to,
                      std::string& bytes) {
  bytes.clear();
  std::string piece;
  if (from < change.keptFrom) {
    const uint64_t end = std::min(to, change.keptFrom);
    if (const WinError error =
            Read_Exactly(journal, change.removedAt + (from - change.offset), end - from, piece);
        Failed(error)) {
      return error;
    }
    bytes += piece;
  }
  if (to > change.keptFrom) {
    const uint64_t start = std::max(from, change.keptFrom);
    if (const WinError error =
            Read_Exactly(journal, change.contentAt + change.KeptAt() + (start - change.keptFrom),
                         to - start, piece);
        Failed(error)) {
      return error;
    }
    bytes += piece;
  }
  return WinError::None;
}

// A block from the offset on that does not hold what it held before the change holds what the
// journal has for it; what lies past the file's new end the change cuts off, and leaves as it was
// until then. `journaled` holds what the journal has for the file from `from` on; `before`, when
// given, what the block held.
bool Block_Is_New(const Change& change, std::string_view bytes, uint64_t start, uint64_t end,
                  uint64_t from, std::string_view journaled,
                  std::optional<std::string_view> before) {
  const uint64_t newEnd = std::min(end, change.SizeAfter());
  if (newEnd <= start) return bytes.empty();
  if (bytes.size() < newEnd - start) return false;
  if (bytes.substr(0, newEnd - start) != journaled.substr(start - from, newEnd - start))
    return false;
  // Bytes written past the new end since, as a record added where the change cut the file, show
  // that the file has been written since the change was over.
  const std::string_view past = bytes.substr(newEnd - start);
  return !before || before->substr(newEnd - start, past.size()) == past;
}

// Whether `held` is `first` up to some point and `second` from there on, as a write of `first`
// over `second` that was cut short leaves a block; `second` may end before the block does, where
// the file was cut there.
bool Switches_Once(std::string_view held, std::string_view first, std::string_view second) {
  size_t switched = 0;
  while (switched < held.size() && switched < first.size() && held[switched] == first[switched])
    ++switched;
  if (held.size() != std::max(switched, second.size())) return false;
  return switched >= held.size() || held.substr(switched) == second.substr(switched);
}

// A block that a write of the change, or of its putting back, left partly written: the bytes of
// one state up to a point, and of the other from there on. `held` is the block's bytes, `before`
// what it held before the change.
bool Block_Is_Cut(const Change& change, std::string_view held, std::string_view before,
                  uint64_t start, uint64_t end, uint64_t from, std::string_view journaled) {
  const uint64_t newEnd = std::clamp(change.SizeAfter(), start, end);
  const std::string_view written = journaled.substr(start - from, newEnd - start);
  // What the block holds once the change is written, before the file is cut to its new end.
  const std::string after = std::string(written).append(before.substr(written.size()));
  return Switches_Once(held, after, before) || Switches_Once(held, before, after) ||
         Switches_Once(held, before, written);
}

// Whether every guarded block from `from` to `to`, a piece of the file, belongs to the change. A
// read that fails tells nothing, and is the answer: the journal may be all that can put the file
// right.
WinError Piece_Belongs(const Change& change, const File& file, const File& journal, uint64_t from,
                       uint64_t to, bool& belongs) {
  belongs = false;
  std::string bytes;
  std::string before;  // what the piece held, or the CRC-32 of its blocks
  if (const WinError error = file.ReadAt(from, to - from, bytes); Failed(error)) return error;
  const auto fromJournal = [](WinError error) {
    return error == WinError::EndOfFile ? WinError::None : error;
  };
  if (change.crcsAt) {
    const uint64_t firstBlock = from / kBlockSize - change.offset / kBlockSize;
    if (const WinError error = Read_Exactly(journal, *change.crcsAt + firstBlock * kCrcSize,
                                            Block_Count(from, to - from) * kCrcSize, before);
        Failed(error)) {
      return fromJournal(error);
    }
  } else if (const WinError error = Bytes_Before(change, journal, from, to, before);
             Failed(error)) {
    return fromJournal(error);
  }
  // What the journal has for the piece is read only once a block does not hold what it held.
  std::optional<std::string> journaled;
  size_t block = 0;
  WinError failure = WinError::None;
  belongs = true;
  For_Each_Block(from, to - from, [&](uint64_t start, uint64_t end) {
    const std::string_view held = start - from < bytes.size()
                                      ? std::string_view(bytes).substr(start - from, end - start)
                                      : std::string_view();
    const bool wasHeld =
        change.crcsAt ? held.size() == end - start &&
                            Crc_Update(0, held) == Load<uint32_t>(before.data() + block * kCrcSize)
                      : held == std::string_view(before).substr(start - from, end - start);
    ++block;
    if (!belongs || wasHeld) return;
    if (!journaled) {
      journaled.emplace();
      const uint64_t newEnd = std::clamp(change.SizeAfter(), from, to);
      if (const WinError error = Read_Exactly(journal, change.contentAt + (from - change.offset),
                                              newEnd - from, *journaled);
          Failed(error)) {
        failure = fromJournal(error);
        belongs = false;
        return;
      }
    }
    // The layout before keeps only the CRC-32 of each block, not what it held.
    const std::optional<std::string_view> was =
        change.crcsAt ? std::nullopt
                      : std::optional(std::string_view(before).substr(start - from, end - start));
    belongs = Block_Is_New(change, held, start, end, from, *journaled, was) ||
              (was && Block_Is_Cut(change, held, *was, start, end, from, *journaled));
  });
  return failure;
}

// The file is in one of the states that the change passes through: its size lies between the
// sizes before and after, the bytes that the change never touches are as they were, and those
// that it writes are as they were or as it writes them.
WinError Belongs_To(const Change& change, const File& file, const File& journal, bool& belongs) {
  belongs = false;
  uint64_t size = 0;
  if (const WinError error = file.Size(size); Failed(error)) return error;
  if (size < std::min(change.sizeBefore, change.SizeAfter()) ||
      size > std::max(change.sizeBefore, change.SizeAfter())) {
    return WinError::None;
  }
  if (change.guarded != 0) {
    uint32_t crc = 0;
    if (const WinError error = Guard_Crc(file, change.offset, change.guarded, crc); Failed(error))
      return error == WinError::EndOfFile ? WinError::None : error;
    if (crc != change.guardCrc) return WinError::None;
  }
  const uint64_t guardEnd = change.offset + change.guardedAfter;
  belongs = true;
  for (uint64_t from = change.offset, to = 0; from < guardEnd; from = to) {
    to = std::min(Chunk_End(from), guardEnd);
    if (const WinError error = Piece_Belongs(change, file, journal, from, to, belongs);
        Failed(error) || !belongs) {
      return error;
    }
  }
  return WinError::None;
}

// The file ends at `size`, and what was written to it is on the disk. A sync that fails is noted:
// the pages whose write-back failed may have been dropped, so no later sync proves them written.
WinError End_And_Sync(const File& file, uint64_t size, WinError& syncFailure) {
  uint64_t now = 0;
  if (const WinError error = file.Size(now); Failed(error)) return error;
  if (now != size) {
    if (const WinError error = file.Truncate(size); Failed(error)) return error;
  }
  const WinError synced = file.Sync();
  if (!Failed(syncFailure)) syncFailure = synced;
  return synced;
}

// Idempotent, so a kill in the middle of it does no harm either.
WinError Apply(const File& file, const File& journal, const Change& change, WinError& syncFailure) {
  std::string chunk;
  for (uint64_t from = change.offset, to = 0; from < change.SizeAfter(); from = to) {
    to = std::min(Chunk_End(from), change.SizeAfter());
    if (const WinError error =
            Read_Exactly(journal, change.contentAt + (from - change.offset), to - from, chunk);
        Failed(error)) {
      return error;
    }
    if (const WinError error = file.WriteAt(from, chunk); Failed(error)) return error;
  }
  return End_And_Sync(file, change.SizeAfter(), syncFailure);
}

// Puts the file back as it was before the change, from what the journal holds of it: the same
// blocks as the change, so idempotent too. Only this layout holds all that it needs.
WinError Undo(const File& file, const File& journal, const Change& change, WinError& syncFailure) {
  std::string chunk;
  for (uint64_t from = change.offset, to = 0; from < change.sizeBefore; from = to) {
    to = std::min(Chunk_End(from), change.sizeBefore);
    if (const WinError error = Bytes_Before(change, journal, from, to, chunk); Failed(error))
      return error;
    if (const WinError error = file.WriteAt(from, chunk); Failed(error)) return error;
  }
  return End_And_Sync(file, change.sizeBefore, syncFailure);
}

// Under the lock. Records that a finished change moves, or one put back, are marked as moved.
WinError Finish_Locked(const File& file, const fs::path& path, MoveMarks& marks,
                       WinError& syncFailure) {
  const fs::path journalPath = Journal_Of(path);
  struct stat data {};
  if (const WinError error = Status_Of(file, data); Failed(error)) return error;
  File journal;
  DiskRefusal refusal;
  if (const WinError error =
          Open_Side_File_Of(journal, journalPath, O_RDONLY, path, data, &refusal);
      Failed(error)) {
    if (error == WinError::FileNotFound || error == WinError::PathNotFound) return WinError::None;
    if (Left_To_Its_Owner(refusal)) return WinError::None;
    return Refuse_Journal(journalPath, error, refusal);
  }
  // Where locks do not reach another program that holds the file, the lock was granted while that
  // program may be in the middle of the change: its journal is its own to finish.
  if (const std::optional<Holder> other = Find_Holder_Beyond_Locks(path, nullptr, &file)) {
    Log_Force_Line(fmt::format("{}: {} holds the file, and its locks cannot be seen here: the "
                               "share does not carry locks between them, so its journal is left "
                               "to it and the file is not changed",
                               path.string(), other->Describe()),
                   "SEQ");
    return WinError::SharingViolation;
  }
  // One that was cut while it was written is dropped without a word: the file was not touched.
  std::optional<Change> change;
  if (const WinError error = Read_Journal(journal, change); Failed(error)) return error;
  bool belongs = false;
  if (change) {
    if (const WinError error = Belongs_To(*change, file, journal, belongs); Failed(error))
      return error;
  }
  if (change && belongs) {
    if (const WinError error = Add_Move_Mark(file, path, marks, change->offset); Failed(error))
      return error;
    if (change->putBack) {
      if (const WinError error = Undo(file, journal, *change, syncFailure); Failed(error))
        return error;
      Log_Force_Line(
          fmt::format("{}: an insert or delete that failed has been put back", path.string()),
          "SEQ");
    } else {
      if (const WinError error = Apply(file, journal, *change, syncFailure); Failed(error))
        return error;
      Log_Force_Line(fmt::format("{}: an insert or delete that was cut short has been finished",
                                 path.string()),
                     "SEQ");
    }
  } else if (change) {
    Log_Force_Line(fmt::format("{} belongs to another file: it is dropped, and the file is left "
                               "as it is",
                               journalPath.string()),
                   "SEQ");
  }
  return Remove_For_Good(journalPath);
}

// Writes the journal of a change whose head is filled: the head, the file's bytes from the offset
// to where the kept ones begin, what `content` gives, and the CRC-32 of all that, in order and a
// piece at a time.
WinError Write_Journal(const File& file, const File& journal, const Change& change,
                       const TailContent& content) {
  ByteWriter head;
  head.Bytes(kMark)
      .U64(change.offset)
      .U64(change.length)
      .U64(change.sizeBefore)
      .U64(change.guarded)
      .U32(change.guardCrc)
      .U64(change.keptFrom);
  if (const WinError error = journal.Write(head.View()); Failed(error)) return error;
  uint32_t crc = Crc_Update(0, head.View());

  std::string pending;
  uint64_t written = 0;
  const auto write = [&](std::string_view bytes) -> WinError {
    if (const WinError error = journal.Write(bytes); Failed(error)) return error;
    crc = Crc_Update(crc, bytes);
    written += bytes.size();
    return WinError::None;
  };
  for (uint64_t from = change.offset; from < change.keptFrom; from += pending.size()) {
    if (const WinError error =
            Read_Exactly(file, from, std::min(change.keptFrom - from, kChunkSize), pending);
        Failed(error)) {
      return error;
    }
    if (const WinError error = write(pending); Failed(error)) return error;
  }

  // Small pieces are gathered; large ones go straight through.
  pending.clear();
  const uint64_t end = written + change.length;
  const auto put = [&](std::string_view bytes) -> WinError {
    return written + bytes.size() > end ? WinError::InvalidData : write(bytes);
  };
  const auto flush = [&]() -> WinError {
    const WinError error = pending.empty() ? WinError::None : put(pending);
    pending.clear();
    return error;
  };
  const WinError given = content([&](std::string_view bytes) -> WinError {
    if (pending.size() + bytes.size() < kChunkSize) {
      pending += bytes;
      return WinError::None;
    }
    if (const WinError error = flush(); Failed(error)) return error;
    return put(bytes);
  });
  if (Failed(given)) return given;
  if (const WinError error = flush(); Failed(error)) return error;
  if (written != end) return WinError::InvalidData;
  ByteWriter tail;
  if (const WinError error = journal.Write(tail.U32(crc).View()); Failed(error)) return error;
  return journal.Sync();
}

// Whether a journal stands beside the file that is to be settled before a read: not one of a user
// who could not have changed the file, which the open has told of, and which stays. One whose
// owner cannot be told is settled, and so refused with the file.
bool Journal_To_Settle(const File& file, const fs::path& path, const fs::path& journal) {
  struct stat entry {};
  if (lstat(journal.c_str(), &entry) != 0) return false;
  struct stat data {};
  if (Failed(Status_Of(file, data))) return true;
  DiskRefusal refusal;
  return Is_Trusted_Side_Entry(journal, entry, path, data, &refusal) || refusal.unknowable ||
         !S_ISREG(entry.st_mode) || entry.st_nlink > 1;
}

// Writes the mark of a journal whose change is put back over the first, in one block.
WinError Mark_Put_Back(const File& journal) {
  if (const WinError error = journal.WriteAt(0, kPutBackMark); Failed(error)) return error;
  return journal.Sync();
}

// Whether the file is as it was before the change that failed with `cause`. The journal is marked
// first, so that whatever happens from then on, a kill included, the next change, read or open
// puts the file back rather than finishing the change that the program is told has failed.
bool Put_Back(const File& file, const fs::path& path, const File& journal, const Change& change,
              WinError cause, WinError& syncFailure) {
  const WinError marked = Mark_Put_Back(journal);
  const WinError undone = Undo(file, journal, change, syncFailure);
  const WinError removed = Failed(undone) ? undone : Remove_For_Good(Journal_Of(path));
  if (!Failed(undone) && (!Failed(marked) || !Failed(removed))) {
    Log_Force_Line(fmt::format("{}: an insert or delete failed (system error {}), and the file has "
                               "been put back as it was",
                               path.string(), Number_Of(cause)),
                   "SEQ");
    return true;
  }
  const std::string why =
      Failed(undone) ? fmt::format("the file could not be put back either (system error {})",
                                   Number_Of(undone))
                     : fmt::format(
                           "the file has been put back, but its journal could not be "
                           "removed (system error {})",
                           Number_Of(removed));
  Log_Force_Line(
      fmt::format(
          "{}: an insert or delete failed (system error {}), and {}: it is refused until it "
          "is opened again, which {}",
          path.string(), Number_Of(cause), why,
          Failed(marked) ? fmt::format("finishes the change, as its journal could not be "
                                       "marked to be put back (system error {})",
                                       Number_Of(marked))
                         : "puts it back"),
      "SEQ");
  return false;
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
  // Where no lock can be taken, the marks are still read, so that a cut adds to them.
  marks_ = Read_Move_Marks(file_, path_);
  if (!locked_) return;
  ready_ = Finish_Locked(file_, path, marks_, syncFailure_);
}

WinError TailChange::Cut(uint64_t size) {
  // Where no lock can be taken, a file is cut as it was before there was one.
  if (locked_ && Failed(ready_)) return ready_;
  bool named = false;
  if (const WinError error = Still_Named(file_.Get(), path_, named); Failed(error) || !named)
    return RefuseUnnamed(error);
  if (const WinError error = Add_Move_Mark(file_, path_, marks_, size); Failed(error)) return error;
  return file_.Truncate(size);
}

TailChange::~TailChange() {
  if (locked_) Lock(file_, F_UNLCK);
}

WinError TailChange::ReplaceTail(uint64_t offset, std::string_view inserted, uint64_t keptFrom) {
  uint64_t sizeBefore = 0;
  if (const WinError error = file_.Size(sizeBefore); Failed(error)) return RefuseUnnamed(error);
  keptFrom = std::min(keptFrom, sizeBefore);
  return ReplaceTail(offset, inserted.size() + (sizeBefore - keptFrom), keptFrom,
                     [&](const TailPut& put) -> WinError {
                       if (const WinError error = put(inserted); Failed(error)) return error;
                       std::string chunk;
                       for (uint64_t from = keptFrom; from < sizeBefore; from += chunk.size()) {
                         if (const WinError error = Read_Exactly(
                                 file_, from, std::min(sizeBefore - from, kChunkSize), chunk);
                             Failed(error)) {
                           return error;
                         }
                         if (const WinError error = put(chunk); Failed(error)) return error;
                       }
                       return WinError::None;
                     });
}

WinError TailChange::ReplaceTail(uint64_t offset, uint64_t length, const TailContent& content) {
  return ReplaceTail(offset, length, std::numeric_limits<uint64_t>::max(), content);
}

WinError TailChange::ReplaceTail(uint64_t offset, uint64_t length, uint64_t keptFrom,
                                 const TailContent& content) {
  if (Failed(ready_)) return ready_;
  bool named = false;
  if (const WinError error = Still_Named(file_.Get(), path_, named); Failed(error) || !named)
    return RefuseUnnamed(error);
  uint64_t sizeBefore = 0;
  if (const WinError error = file_.Size(sizeBefore); Failed(error)) return RefuseUnnamed(error);
  offset = std::min(offset, sizeBefore);
  keptFrom = std::clamp(keptFrom, offset, sizeBefore);
  if (sizeBefore - keptFrom > length) return WinError::InvalidData;
  Change change{.offset = offset,
                .length = length,
                .sizeBefore = sizeBefore,
                .guarded = std::min(offset, kGuardSize),
                .guardedAfter = sizeBefore - offset,
                .contentAt = kHeadSize + (keptFrom - offset),
                .keptFrom = keptFrom,
                .removedAt = kHeadSize};
  if (const WinError error = Guard_Crc(file_, offset, change.guarded, change.guardCrc);
      Failed(error)) {
    return error;
  }

  // Any journal was finished and removed under the lock: one that stands there now is not ours.
  // It holds what the file holds, so it is made with the file's modes, never wider.
  struct stat data {};
  if (const WinError error = Status_Of(file_, data); Failed(error)) return RefuseUnnamed(error);
  File journal;
  DiskRefusal refusal;
  if (const WinError error =
          Open_Side_File_Of(journal, journal_, O_RDWR | O_CREAT | O_EXCL, path_, data, &refusal);
      Failed(error)) {
    struct stat standing {};
    if (error == WinError::AlreadyExists && lstat(journal_.c_str(), &standing) == 0)
      Is_Trusted_Side_Entry(journal_, standing, path_, data, &refusal);
    return Refuse_Journal(journal_, error, refusal);
  }
  const auto writeJournal = [&]() -> WinError {
    if (const WinError error = Write_Journal(file_, journal, change, content); Failed(error))
      return error;
    // The journal's name must reach the disk before the file changes.
    return Sync_Folder_Of(journal_);
  };
  // The file is not touched yet. A journal that was written whole, and whose removal does not
  // reach the disk, is marked first, so that it is never finished after a power cut.
  const auto untouched = [&](WinError cause) {
    const WinError marked = Mark_Put_Back(journal);
    const WinError removed = Remove_For_Good(journal_);
    if (Failed(marked) && Failed(removed)) {
      Log_Force_Line(
          fmt::format("{}: an insert or delete failed (system error {}) before the file "
                      "was changed, but its journal could neither be marked to be put "
                      "back (system error {}) nor removed (system error {}): the next "
                      "change, read or open of the file finishes it",
                      path_.string(), Number_Of(cause), Number_Of(marked), Number_Of(removed)),
          "SEQ");
    }
    return cause;
  };
  if (const WinError error = writeJournal(); Failed(error)) return untouched(error);
  if (const WinError error = Add_Move_Mark(file_, path_, marks_, offset); Failed(error))
    return untouched(error);

  const auto putBack = [&](WinError cause) {
    touched_ = true;
    unsettled_ = !Put_Back(file_, path_, journal, change, cause, syncFailure_);
    return cause;
  };
  // A full disk is met while every record is still in its place.
  if (change.SizeAfter() > sizeBefore) {
    const std::string room(std::min(change.SizeAfter() - sizeBefore, kChunkSize), '\0');
    for (uint64_t from = sizeBefore; from < change.SizeAfter(); from += room.size()) {
      const std::string_view piece =
          std::string_view(room).substr(0, std::min(change.SizeAfter() - from, kChunkSize));
      if (const WinError error = file_.WriteAt(from, piece); Failed(error)) return putBack(error);
    }
  }
  if (const WinError error = Apply(file_, journal, change, syncFailure_); Failed(error))
    return putBack(error);
  // The change is whole on the disk, and told so. A journal that stays, or comes back after a power
  // cut, is finished again over the file as it is, which changes nothing, or found to belong to
  // the file no more once it has been written since.
  if (const WinError error = Remove_For_Good(journal_); Failed(error)) {
    Log_Force_Line(fmt::format("{}: its records have been moved, but the journal could not be "
                               "removed for good (system error {})",
                               path_.string(), Number_Of(error)),
                   "SEQ");
  }
  return WinError::None;
}

WinError TailChange::RefuseUnnamed(WinError unreadable) const {
  if (!Failed(unreadable)) {
    Log_Force_Line(fmt::format("{} has been renamed or removed since it was opened: its records "
                               "are not moved",
                               path_.string()),
                   "SEQ");
  } else {
    Log_Force_Line(fmt::format("{}: the state of the open file cannot be read (system error {}), "
                               "so it is taken as renamed or removed: its records are not moved",
                               path_.string(), Number_Of(unreadable)),
                   "SEQ");
  }
  return Failed(unreadable) ? unreadable : WinError::FileNotFound;
}

WinError Finish_Interrupted_Change(const fs::path& path, const File* opened) {
  const fs::path journal = Journal_Of(path);
  struct stat entry {};
  if (lstat(journal.c_str(), &entry) != 0) return WinError::None;
  // Judged by the file that it would be played into, open before it is judged: what stands at the
  // name may be another's file for the moment of a look by name.
  File reading;
  if (opened == nullptr) {
    if (const WinError error = Open_Data_File(reading, path, O_RDONLY); Failed(error)) {
      // A journal without its file belongs to nothing; only its own user may tell it, as another's
      // may be of a file of that user's that has yet to come back.
      if (error == WinError::FileNotFound || error == WinError::PathNotFound)
        return entry.st_uid == geteuid() ? Remove_For_Good(journal) : WinError::None;
      return error;
    }
    opened = &reading;
  }
  struct stat data {};
  if (const WinError error = Status_Of(*opened, data); Failed(error)) return error;
  // Told apart before the file is opened for writing, which a user who may only read it cannot.
  DiskRefusal refusal;
  if (S_ISREG(entry.st_mode) && entry.st_nlink == 1 &&
      !Is_Trusted_Side_Entry(journal, entry, path, data, &refusal)) {
    if (Left_To_Its_Owner(refusal)) return WinError::None;
    return Refuse_Journal(journal, WinError::CantAccessFile, refusal);
  }
  File file;
  if (const WinError error = Open_Data_File(file, path, O_RDWR); Failed(error)) {
    if ((error == WinError::FileNotFound || error == WinError::PathNotFound) && opened != &reading)
      return entry.st_uid == geteuid() ? Remove_For_Good(journal) : WinError::None;
    return error;
  }
  struct stat writing {};
  if (const WinError error = Status_Of(file, writing); Failed(error)) return error;
  if (!Is_Same_File(writing, data)) {
    Log_Force_Line(fmt::format("{} is no longer the file that was opened: the journal beside it is "
                               "not played, and the file is not used",
                               path.string()),
                   "SEQ");
    return WinError::FileNotFound;
  }
  if (const WinError error = Lock(file, F_WRLCK); Failed(error)) return error;
  MoveMarks marks = Read_Move_Marks(file, path);
  WinError syncFailure = WinError::None;  // only this descriptor's
  return Finish_Locked(file, path, marks, syncFailure);
}

TailRead::TailRead(const File& file, const fs::path& path, const fs::path& journal)
    : file_(file), path_(path) {
  for (;;) {
    locked_ = !Failed(Lock(file_, F_RDLCK));
    // Where no lock can be taken, a read goes on as it did before there was one.
    if (!locked_ || !Journal_To_Settle(file_, path_, journal)) break;
    // A killed process left a change half done: finished, it may be read.
    Lock(file_, F_UNLCK);
    locked_ = false;
    if (ready_ = Finish_Interrupted_Change(path, &file_); Failed(ready_)) return;
  }
}

TailRead::~TailRead() {
  if (locked_) Lock(file_, F_UNLCK);
}

void Drop_Interrupted_Change(const fs::path& path) {
  // Another user's is not this file's to drop: a later file of the name tells it for itself.
  const fs::path journal = Journal_Of(path);
  struct stat entry {};
  if (lstat(journal.c_str(), &entry) == 0 && entry.st_uid == geteuid()) Remove(journal);
  Drop_Move_Marks(path);
}

}  // namespace kiv
