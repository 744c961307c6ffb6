#include "db/sequential/sequential_storage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "db/groups/file_group.h"
#include "db/record_change.h"
#include "db/record_file.h"
#include "db/sequential/lost_writes.h"
#include "db/sequential/number_note.h"
#include "db/sequential/spilled_order.h"
#include "db/sequential/tail_journal.h"
#include "db/sequential/unsettled_change.h"
#include "platform/file.h"
#include "platform/holder_mark.h"
#include "qz/base/native_files.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

using enum RuntimeError;

bool File_Is_There(const fs::path& path) { return access(path.c_str(), F_OK) == 0; }

// What a refused change by a record number tells the program: the file was changed from outside
// since the number was taken, so the number no longer leads to the record.
constexpr WinError kChangedSinceTaken{1006};

// The highest record number that a read may take.
constexpr uint32_t kLastNumber = std::numeric_limits<uint32_t>::max() - 1;

size_t Length_Of(const RecordView& view) { return view.def.recordLength; }

// How much of a group's new order is read from the file at once.
constexpr size_t kRunSize = 1 << 20;

uint64_t Offset_Of(const RecordView& view, uint32_t number) {
  return uint64_t{number - 1} * Length_Of(view);
}

class SequentialStorage final : public Storage {
 public:
  using Storage::Storage;

  RuntimeError Open(const OpenOptions&) override {
    if (File().Name().empty()) return EmptyFileName;
    if (File().Def().recordLength == 0) return ZeroRecordLength;
    if (File().Views().empty()) return FileWithoutView;
    if (std::ranges::any_of(File().Views(),
                            [](const RecordView& view) { return Length_Of(view) == 0; })) {
      return ZeroRecordLength;
    }
    // Before anything is created under its name, so that a journal of an erased file is dropped.
    if (!Succeeded(Finish_Interrupted_Change(Path()))) return StorageUnavailable;
    if (const RuntimeError error = PrepareFileForOpening(); Failed(error)) return error;

    const bool writes = File().HasFlag(kOpenWrite);
    if (!Succeeded(Open_Data_File(stream_, Path(),
                                  !writes        ? O_RDONLY
                                  : WritesOnly() ? O_RDWR | O_CREAT
                                                 : O_RDWR))) {
      return StorageUnavailable;
    }
    // Whatever folder the program moves to later, its journal lies beside it.
    std::error_code unknown;
    path_ = fs::absolute(Path(), unknown);
    if (unknown) path_ = Path();
    journal_ = Journal_Of(path_);
    changed_ = false;
    unsettled_.Clear();
    lostWrites_.Clear();
    notes_.clear();
    held_.clear();
    holding_.reset();
    toldMarkLost_ = false;
    const TailRead read(stream_, path_, journal_);
    if (!Succeeded(read.Ready()) || !Measured()) {
      stream_.Close();
      return StorageUnavailable;
    }
    const MoveMarks marks = read.Marks();
    if (!marks.known) {
      Log_Force_Line(fmt::format("{}: the marks of other programs' inserts and deletes cannot be "
                                 "read beside it (system error {}), so a rewrite or delete by a "
                                 "record number is refused once another program has changed "
                                 "the file since the number was taken",
                                 path_.string(), Number_Of(marks.unknownWhy)),
                     "SEQ");
    }
    for (RecordView& view : File().Views()) {
      view.currentRecord = 1;
      notes_[view.Number()] = NoteOf(marks);
    }
    if (File().HasFlag(kOpenRead)) Fetch(File().Views().front(), 1);
    return None;
  }

  // The descriptor goes whatever the close answers; a file left failed fails its close too.
  RuntimeError Close() override {
    holding_.reset();
    const bool closed = SystemCallSucceeded(close(stream_.Release()) == 0);
    const WinError unsettled = unsettled_.Close();
    const WinError lost = lostWrites_.Close();
    const WinError failure = Failed(unsettled) ? unsettled : lost;
    if (Failed(failure)) {
      lastError_ = failure;
      return CloseFailed;
    }
    return closed ? None : CloseFailed;
  }

  RuntimeError Create(OpenFlags flags) override {
    if (File_Is_There(Path())) {
      if ((flags & kOpenReplace) == 0) return FileExists;
      if (const RuntimeError error = Erase(); Failed(error)) return error;
    }
    return CreateEmpty();
  }

  RuntimeError Erase() override {
    if (!File_Is_There(Path())) return FileNotFound;
    // What the program went on writing to a file without a name would be lost.
    if (stream_.IsOpen()) return EraseFailed;
    std::optional<HolderMark> mark;
    if (!HeldByNoneBeyondLocks(mark, "erased")) return EraseFailed;
    if (!SystemCallSucceeded(unlink(Path().c_str()) == 0)) return EraseFailed;
    // Only now: while the file is there, its journal may be all that can finish its records.
    Drop_Interrupted_Change(Path());
    return None;
  }

  RuntimeError Rename(std::string_view newName) override {
    if (stream_.IsOpen()) return RenameFailed;
    std::optional<HolderMark> mark;
    if (!HeldByNoneBeyondLocks(mark, "renamed")) return RenameFailed;
    // Under the change lock, so that no other program's change is under way meanwhile: its
    // journal lies beside the old name.
    kiv::File renamed;
    const bool opened = renamed.Open(Path(), O_RDWR) == WinError::None;
    std::optional<TailChange> change;
    if (opened) change.emplace(renamed, Path());
    if (!Succeeded(opened && change->Locked()
                       ? change->Ready()
                       : Finish_Interrupted_Change(Path(), opened ? &renamed : nullptr))) {
      return RenameFailed;
    }
    if (!SystemCallSucceeded(Rename_Without_Replacing(Path(), Native_Path(newName))))
      return RenameFailed;
    // Still under the lock: no change can mark a move in between.
    Rename_Move_Marks(Path(), Native_Path(newName));
    return None;
  }

  RuntimeError Reinit() override {
    if (!MayChange()) return StorageUnavailable;
    kiv::File emptied;
    if (!Succeeded(Open_Data_File(emptied, Path(), O_RDWR | O_CREAT))) return StorageUnavailable;
    {
      // A change that a killed process left is finished first, and another program's waited
      // for: until the file is emptied, its journal may be all that can put its records right.
      TailChange change(emptied, Path());
      if (!Succeeded(change.Locked() ? change.Ready()
                                     : Finish_Interrupted_Change(Path(), &emptied)) ||
          !Succeeded(change.Cut(0))) {
        return StorageUnavailable;
      }
      for (RecordView& view : File().Views())
        notes_[view.Number()] = {change.Marks().generation, Stamp_Of(emptied),
                                 change.Marks().series};
    }
    if (File().HasFlag(kOpenWrite)) stream_ = std::move(emptied);
    size_ = 0;
    changed_ = true;
    held_.clear();
    for (RecordView& view : File().Views()) {
      view.currentRecord = 1;
      view.Clear();
    }
    Notify(RecordChangeOp::Reopened);
    return None;
  }

  RuntimeError Rebuild() override { return None; }

  // A group takes the numbers of its records as it is built, with the file's first read.
  void GroupActivated(FileGroup& group) override {
    const RecordView& view = *group.view;
    const auto noted = notes_.find(view.Number());
    groupNotes_[&group] =
        noted != notes_.end() ? noted->second : NoteOf(Read_Move_Marks(stream_, path_));
  }

  void GroupDeactivated(FileGroup& group) override { groupNotes_.erase(&group); }

  RuntimeError Reorder(RecordView& view, const FileGroup& group, const RecordOrder& order) {
    if (!MayChange()) return DeleteRecordFailed;
    TailChange change(stream_, path_);
    if (!ReadyToChange(change)) return DeleteRecordFailed;
    if (const auto noted = groupNotes_.find(&group);
        noted != groupNotes_.end() &&
        Moved_Since(noted->second, change.Marks(), std::numeric_limits<uint64_t>::max(), stream_)) {
      Log_Force_Line(fmt::format("{}: another program's insert or delete has moved its records "
                                 "since the group took them, and the group's order and "
                                 "deletions are not made",
                                 path_.string()),
                     "SEQ");
      lastError_ = kChangedSinceTaken;
      return DeleteRecordFailed;
    }
    if (!Measured()) return DeleteRecordFailed;
    const uint32_t records = Records(view);
    SpilledOrder numbers;
    if (!Succeeded(numbers.Create(path_.parent_path(), records))) return DeleteRecordFailed;
    if (!Succeeded(order(records, [&](uint32_t old) { return numbers.Add(old); })))
      return ReadWriteFailed;
    if (!Succeeded(numbers.Finish())) return DeleteRecordFailed;
    if (numbers.KeepsAll()) return None;
    const uint32_t first = numbers.Unchanged();

    // The records pass through the journal a run at a time, however large the file.
    const size_t length = Length_Of(view);
    bool readFailed = false;
    std::string run;
    const auto inOrder = [&](const TailPut& put) -> WinError {
      return numbers.Walk(first, [&](std::span<const uint32_t> old) -> WinError {
        for (size_t place = 0, count = 0; place < old.size(); place += count) {
          count = 1;
          while (place + count < old.size() && (count + 1) * length <= kRunSize &&
                 old[place + count] == old[place] + count) {
            ++count;
          }
          if (const WinError error =
                  stream_.ReadAt(Offset_Of(view, old[place]), count * length, run);
              Failed(error)) {
            readFailed = true;
            return error;
          }
          run.resize(count * length);  // a partial last record may move among the others
          if (const WinError error = put(run); Failed(error)) return error;
        }
        return WinError::None;
      });
    };
    const NumberNote before = NoteOf(change.Marks());
    const uint64_t offset = uint64_t{first} * length;
    const bool done =
        Succeeded(change.ReplaceTail(offset, uint64_t{numbers.Count() - first} * length, inOrder));
    if (!Settled(change, view, before)) return WriteRecordFailed;
    if (!done) {
      if (readFailed) return ReadWriteFailed;
      return change.Touched() ? WriteRecordFailed : DeleteRecordFailed;
    }
    size_ = uint64_t{numbers.Count()} * length;
    changed_ = true;
    Renote(view, before, NoteOf(change.Marks()));
    // The records that the new order leaves out are gone.
    File().RecordsRenumbered([&](uint32_t old) { return numbers.NewNumber(old); });
    return None;
  }

  RuntimeError Exists() override { return File_Is_There(Path()) ? None : FileNotFound; }

  RuntimeError Flush() override {
    if (Refused()) return ReadWriteFailed;
    if (Failed(lostWrites_.Why())) {
      lastError_ = lostWrites_.Why();
      return ReadWriteFailed;
    }
    if (changed_) {
      if (const WinError error = stream_.Sync(); Failed(error)) {
        lostWrites_.Lose(path_, error);
        lastError_ = error;
        return ReadWriteFailed;
      }
    }
    changed_ = false;
    return None;
  }

  int TakeLastError() override { return Number_Of(std::exchange(lastError_, WinError::None)); }

  RuntimeError Append(RecordView& view) override {
    if (!Measured()) return ReadWriteFailed;
    return Insert(view, Records(view) + 1);
  }

  RuntimeError Write(RecordView& view, WriteFlags flags) override {
    if (!Measured()) return ReadWriteFailed;
    const bool after = (flags & kWriteAfterCurrent) != 0;
    const uint32_t number = std::min(view.currentRecord + (after ? 1 : 0), Records(view) + 1);
    if (const RuntimeError error = Insert(view, number); Failed(error)) return error;
    // Either way, records written one after another keep their order.
    if (!after) view.currentRecord = number + 1;
    return None;
  }

  RuntimeError Rewrite(RecordView& view, WriteFlags) override {
    if (!MayChange() || !StillHasAName()) return ReadWriteFailed;
    {
      const TailChange change(stream_, path_);
      if (!ReadyToChange(change)) return ReadWriteFailed;
      if (WasMoved(view, change.Marks())) return DuplicateKeyOrBadPosition;
      const std::optional<FileStamp> before = Stamp_Of(stream_);
      if (!Put(view, view.currentRecord)) return ReadWriteFailed;
      Restamp(before, Stamp_Of(stream_));
    }
    Hold(view, view.Bytes().substr(0, Length_Of(view)));
    Notify(RecordChangeOp::Rewritten);
    return None;
  }

  RuntimeError Delete(RecordView& view, WriteFlags) override {
    const uint32_t number = view.currentRecord;
    Notify(RecordChangeOp::Deleting);
    if (!File().IsOpen()) return FileNotOpen;
    if (!MayChange()) {
      Notify(RecordChangeOp::Added);
      return DeleteRecordFailed;
    }
    TailChange change(stream_, path_);
    if (!ReadyToChange(change)) {
      Notify(RecordChangeOp::Added);
      return DeleteRecordFailed;
    }
    if (!Measured()) {
      Notify(RecordChangeOp::Added);
      return DeleteRecordFailed;
    }
    if (size_ == 0) return None;
    if (WasMoved(view, change.Marks()) || number > Records(view)) {
      Notify(RecordChangeOp::Added);
      return DeleteRecordFailed;
    }
    const NumberNote before = NoteOf(change.Marks());
    const uint64_t offset = Offset_Of(view, number);
    const uint64_t after = offset + Length_Of(view);
    const bool done =
        Succeeded(after >= size_ ? change.Cut(offset) : change.ReplaceTail(offset, {}, after));
    if (!Settled(change, view, before) || !done) {
      Notify(RecordChangeOp::Added);
      return DeleteRecordFailed;
    }
    size_ = after >= size_ ? offset : size_ - Length_Of(view);
    Renote(view, before, NoteOf(change.Marks()));
    File().RecordsRenumbered([number](uint32_t old) {
      return old == number ? 0 : old > number ? old - 1 : old;
    });
    view.currentRecord = std::clamp(Records(view), 1U, number);
    return size_ == 0 ? None : Fetch(view, view.currentRecord);
  }

  // A reread follows the read that took the view's number, as a statement or a walk's step makes
  // it. Where another program's insert or delete has moved the record since, its number holds
  // another record, or none past the end: the view gets back the record as it was read.
  RuntimeError Reread(RecordView& view) override {
    return WhileUnchanged(view, Taking::Kept, Counting::NotNeeded, [&] {
      return GaveBackHeld(view, view.currentRecord) ? None : Fetch(view, view.currentRecord);
    });
  }

  RuntimeError Read(RecordView& view, ReadMode mode, int32_t count, LockMode lock) override {
    const bool isNew =
        mode == ReadMode::First || mode == ReadMode::Last || mode == ReadMode::Numbered;
    // A walk's step needs no count: the file ends where no byte of the next record is found.
    if (mode == ReadMode::Next && lock == LockMode::Read && File().HasFlag(kOpenRead) &&
        view.currentRecord < kLastNumber) {
      return WhileUnchanged(view, Taking::Kept, Counting::NotNeeded, [&]() -> RuntimeError {
        const uint32_t current = view.currentRecord;
        view.currentRecord = current + 1;
        const RuntimeError error = Fetch(view, view.currentRecord);
        if (!Failed(error) || !wasPastEnd_) return error;
        view.currentRecord = current;
        if (!Measured()) return ReadWriteFailed;
        return AtEnd(EndOfFile);
      });
    }
    return WhileUnchanged(
        view, isNew ? Taking::New : Taking::Kept, Counting::Now, [&]() -> RuntimeError {
          std::optional<int64_t> number = ChooseRecord(view, mode, count);
          if (!number || *number >= std::numeric_limits<uint32_t>::max()) return EndOfFile;
          // Record 0, a step back from the first, is no record in that direction; a number
          // below it lies before the file's start, where no seek goes.
          if (*number == 0 && (mode == ReadMode::Previous || mode == ReadMode::Backward))
            return EndOfFile;
          if (*number < 1) return DuplicateKeyOrBadPosition;
          if (const RuntimeError error = File().CheckAccess(lock); Failed(error)) return error;
          if (lock == LockMode::ForWriteAfter) ++*number;
          // The current record again, as a rewrite or a delete looks it up first.
          if (!isNew && lock == LockMode::Read && *number == view.currentRecord &&
              GaveBackHeld(view, view.currentRecord)) {
            return None;
          }
          view.currentRecord = static_cast<uint32_t>(*number);
          if (lock != LockMode::Read) return None;
          const RuntimeError error = Fetch(view, view.currentRecord);
          // An empty file has no first or last record, which is no failure of the file.
          const bool isEnd = mode == ReadMode::First || mode == ReadMode::Last;
          return Failed(error) && wasPastEnd_ && isEnd ? AtEnd(EndOfFile) : error;
        });
  }

  RuntimeError ReadByKey(RecordView&, const KeyDef&, ReadMode, LockMode,
                         std::string_view) override {
    return InvalidFileAccess;
  }

  // Without an index there is no next record in a key set, and a read that answered done without
  // moving would keep a walk over the set on one record for ever.
  RuntimeError ReadKeySet(RecordView&, const KeySet&, ReadMode, LockMode) override {
    return InvalidFileAccess;
  }

  RuntimeError ReadAtPosition(RecordView& view, uint32_t number) override {
    if (number == 0) return DuplicateKeyOrBadPosition;
    return WhileUnchanged(view, Taking::Kept, Counting::NotNeeded, [&] {
      return GaveBackHeld(view, number) ? None : FetchAt(view, number);
    });
  }

  RuntimeError ReadAtPercent(RecordView& view, const KeyDef*, int percent) override {
    if (!File().HasFlag(kOpenRead)) return NotOpenForReading;
    return WhileUnchanged(view, Taking::New, Counting::Now, [&] {
      return FetchAt(view, std::max<int64_t>(int64_t{percent} * Records(view) / 100, 1));
    });
  }

  RuntimeError GetPosition(RecordView& view, uint32_t& number) override {
    number = view.currentRecord;
    return None;
  }

  RuntimeError GetAddedPosition(RecordView&, uint32_t& number) override {
    number = lastAdded_;
    return None;
  }

  bool IsViewEmpty(RecordView&) override { return size_ == 0; }

  int ComparePositions(RecordView&, const KeySet&, uint32_t a, uint32_t b) override {
    if (a == 0 || b == 0) return kPositionsNotComparable;
    return a < b ? -1 : a > b ? 1 : 0;
  }

  std::optional<uint32_t> Count(RecordView& view) override {
    if (Refused()) return std::nullopt;
    return Records(view);
  }

  std::optional<uint32_t> Ordinal(RecordView& view, const KeyDef*) override {
    if (Refused()) return std::nullopt;
    return view.currentRecord;
  }

 private:
  // Whether a read takes a new number, or one that comes from the current one or from a position
  // saved earlier, and is no newer than it.
  enum class Taking { New, Kept };

  // Runs a read while no other process changes the file, on the file as it is then, and counted
  // when it chooses its record by the count. A new number
  // is noted with the moves as they are, so that a rewrite or delete by it can tell whether
  // another process has moved its record since.
  // Whether the read counts the records of the file as it is now, or reads by number alone.
  enum class Counting { Now, NotNeeded };

  template <class Read>
  RuntimeError WhileUnchanged(RecordView& view, Taking taking, Counting counting,
                              const Read& read) {
    if (Refused()) return ReadWriteFailed;
    const TailRead unchanged(stream_, path_, journal_);
    if (!Succeeded(unchanged.Ready())) return ReadWriteFailed;
    if (counting == Counting::Now && !Measured()) return ReadWriteFailed;
    if (taking == Taking::New || !notes_.contains(view.Number()))
      notes_[view.Number()] = NoteOf(unchanged.Marks());
    return read();
  }

  // A place past the end holds no record, which is no failure of the file: a walk that comes back
  // to a place whose records were deleted meanwhile is over.
  RuntimeError FetchAt(RecordView& view, uint32_t number) {
    view.currentRecord = number;
    const RuntimeError error = Fetch(view, number);
    return Failed(error) && wasPastEnd_ ? AtEnd(RecordNotFound) : error;
  }

  // The end of the file is no failure of it, and leaves no error number behind.
  RuntimeError AtEnd(RuntimeError end) {
    lastError_ = WinError::None;
    return end;
  }

  // Under either lock: another process has moved the view's record since the program took its
  // number.
  bool MovedSinceTaken(const RecordView& view, const MoveMarks& marks) const {
    return MovedSinceTaken(view, marks, view.currentRecord);
  }

  bool MovedSinceTaken(const RecordView& view, const MoveMarks& marks, uint32_t number) const {
    const auto noted = notes_.find(view.Number());
    const uint64_t end = Offset_Of(view, number) + Length_Of(view);
    return noted != notes_.end() && Moved_Since(noted->second, marks, end, stream_);
  }

  // Under either lock: when another process has moved the record that the program holds at the
  // number since it took the number, that number holds another record or none, and the view gets
  // back the record as the program last read or wrote it there.
  bool GaveBackHeld(RecordView& view, uint32_t number) {
    const auto kept = held_.find(view.Number());
    if (kept == held_.end()) return false;
    const auto held = std::ranges::find(kept->second, number, &Held::number);
    if (held == kept->second.end() ||
        !MovedSinceTaken(view, Read_Move_Marks(stream_, path_), number)) {
      return false;
    }
    view.currentRecord = number;
    view.Assign(held->bytes);
    return true;
  }

  // Under the change lock, before a change by the number: says so when the record has moved.
  bool WasMoved(const RecordView& view, const MoveMarks& marks) {
    if (!MovedSinceTaken(view, marks)) return false;
    lastError_ = kChangedSinceTaken;
    Log_Force_Line(fmt::format("{}: record {} has been moved by another program's insert or delete "
                               "since it was read, and is not changed",
                               path_.string(), view.currentRecord),
                   "SEQ");
    return true;
  }

  NumberNote NoteOf(const MoveMarks& marks) const { return Note_Of(marks, stream_); }

  // After this program's own change, which renumbered its records: the numbers that were
  // current before it are current after it too, and the changed view's number is new.
  void Renote(const RecordView& changed, const NumberNote& before, const NumberNote& after) {
    const auto renote = [&](NumberNote& note) {
      if (note.generation == before.generation && note.series == before.series) {
        note.generation = after.generation;
        note.series = after.series;
      }
    };
    for (auto& [view, note] : notes_) renote(note);
    for (auto& [group, note] : groupNotes_) renote(note);
    Restamp(before.stamp, after.stamp);
    notes_[changed.Number()] = after;
    held_.clear();
  }

  // After this program's own write: it changed the file, and others did not.
  void Restamp(const std::optional<FileStamp>& before, const std::optional<FileStamp>& after) {
    if (!before) return;
    for (auto& [view, note] : notes_) {
      if (note.stamp == before) note.stamp = after;
    }
    for (auto& [group, note] : groupNotes_) {
      if (note.stamp == before) note.stamp = after;
    }
  }

  // The record at the view's number, as the program last read or wrote it there. The one before
  // is kept too, as a delete looks at the record's neighbour before it looks it up again.
  void Hold(const RecordView& view, std::string_view bytes) {
    std::vector<Held>& kept = held_[view.Number()];
    if (kept.empty() || kept.front().number != view.currentRecord) {
      // The oldest, or the one at this number, comes first, and its buffer is used again.
      if (kept.size() < kHeldRecords) kept.emplace_back();
      std::rotate(kept.rbegin(), kept.rbegin() + 1, kept.rend());
    }
    kept.front().number = view.currentRecord;
    kept.front().bytes.assign(bytes);
  }

  // A partial last record counts.
  uint32_t Records(const RecordView& view) const {
    return (size_ + Length_Of(view) - 1) / Length_Of(view);
  }

  fs::path Path() const { return Native_Path(File().Name()); }

  // Before the first change since the open, this program leaves its mark beside the file, and
  // looks for a program that holds it but whose locks cannot be seen from here: the share between
  // them does not carry locks, and a change by either would tear the other's.
  // A mark that somebody has removed since, as a program of another machine does that took this
  // one for gone, says that the other may be changing the file unseen: nothing is changed again.
  bool MayChange() {
    if (Refused()) return false;
    if (holding_ && holding_->Kept()) return true;
    if (holding_) {
      if (!std::exchange(toldMarkLost_, true)) {
        Log_Force_Line(fmt::format("{}: the mark that this program left beside the file has been "
                                   "removed, as a program of another machine does that takes this "
                                   "one for gone: the share does not carry locks between them, so "
                                   "the file is not changed until it is opened again",
                                   path_.string()),
                       "SEQ");
      }
      lastError_ = WinError::SharingViolation;
      return false;
    }
    std::optional<HolderMark> mark = HolderMark::Take(path_);
    if (const std::optional<Holder> other = Find_Holder_Beyond_Locks(
            path_, mark ? &*mark : nullptr, stream_.IsOpen() ? &stream_ : nullptr)) {
      Log_Force_Line(fmt::format("{}: {} holds the file, and its locks cannot be seen here: the "
                                 "share does not carry locks between them, so the file is not "
                                 "changed",
                                 path_.string(), other->Describe()),
                     "SEQ");
      lastError_ = WinError::SharingViolation;
      return false;
    }
    holding_ = std::move(mark);
    return true;
  }

  // Before the file is erased or renamed: a program that holds it through a share whose locks do
  // not reach this one would go on writing to a file that has lost its name, and be told that its
  // writes were kept. `mark`, this program's own, stays beside the file while the work is done,
  // so that such a program does not begin a change meanwhile.
  bool HeldByNoneBeyondLocks(std::optional<HolderMark>& mark, std::string_view done) {
    mark = HolderMark::Take(Path());
    const std::optional<Holder> other = Find_Holder_Beyond_Locks(Path(), mark ? &*mark : nullptr);
    if (!other) return true;
    std::error_code unknown;
    const fs::path named = fs::absolute(Path(), unknown);
    Log_Force_Line(fmt::format("{}: {} holds the file, and its locks cannot be seen here: the "
                               "share does not carry locks between them, so the file is not {}",
                               (unknown ? Path() : named).string(), other->Describe(), done),
                   "SEQ");
    lastError_ = WinError::SharingViolation;
    return false;
  }

  // A file that another program, or an operator, has erased since the open has no name left:
  // nothing written to it could be read again, and the program would be told it was kept.
  bool StillHasAName() {
    struct stat status {};
    if (fstat(stream_.Get(), &status) != 0) return Unreadable(Win_Error(errno));
    if (status.st_nlink > 0) return true;
    // Some shares count no links: the name that the file was opened by may still lead to it.
    bool named = false;
    if (!Failed(Still_Named(stream_.Get(), path_, named)) && named) return true;
    Log_Force_Line(fmt::format("{} has been removed since it was opened: the record is not written",
                               path_.string()),
                   "SEQ");
    lastError_ = WinError::FileNotFound;
    return false;
  }

  bool WritesOnly() const {
    return File().HasFlag(kOpenWrite) && !File().HasFlag(kOpenRead | kOpenUpdate);
  }

  bool Succeeded(WinError error) {
    if (Failed(error)) lastError_ = error;
    return !Failed(error);
  }

  bool SystemCallSucceeded(bool done) { return done || Succeeded(Win_Error(errno)); }

  void Notify(RecordChangeOp operation) {
    Notify_Record_Change({.file = File().Number(), .operation = operation});
  }

  RuntimeError CreateEmpty() {
    kiv::File created;
    return Succeeded(Open_Data_File(created, Path(), O_WRONLY | O_CREAT)) ? None : CreateFailed;
  }

  RuntimeError PrepareFileForOpening() {
    if (File().HasFlag(kOpenMustExist) && !File_Is_There(Path())) return FileNotFound;
    if (File().HasFlag(kOpenReplace)) {
      if (const RuntimeError error = Erase(); Failed(error)) return error;
    }
    if (!File_Is_There(Path())) return File().HasFlag(kOpenCreate) ? CreateEmpty() : None;
    const bool wouldOverwrite =
        File().HasFlag(kOpenWrite) && !File().HasFlag(kOpenRead | kOpenCreate);
    return WritesOnly() || wouldOverwrite ? FileExists : None;
  }

  // The number may be below 1, and, by number alone, beyond the count: another program may have
  // appended records since.
  std::optional<int64_t> ChooseRecord(RecordView& view, ReadMode mode, int64_t count) {
    const int64_t current = view.currentRecord;
    const auto ifCounted = [&](int64_t number) {
      return number <= Records(view) ? std::optional(number) : std::nullopt;
    };
    switch (mode) {
      case ReadMode::First: return 1;
      case ReadMode::Last: return std::max(Records(view), 1U);
      case ReadMode::Previous: return current - 1;
      case ReadMode::Next: return ifCounted(current + 1);
      case ReadMode::Numbered: return count;
      case ReadMode::Forward: return ifCounted(current + count);
      case ReadMode::Backward: return current - count;
      default:
        return mode > ReadMode::Next && mode < ReadMode::Numbered ? std::nullopt
                                                                  : std::optional(current);
    }
  }

  RuntimeError Fetch(RecordView& view, uint32_t number) {
    const bool read =
        Succeeded(stream_.ReadAt(Offset_Of(view, number), Length_Of(view), transfer_));
    wasPastEnd_ = read && transfer_.empty();
    if (wasPastEnd_) lastError_ = WinError::EndOfFile;
    if (!read || transfer_.empty()) return ReadWriteFailed;
    if (transfer_.size() < Length_Of(view) && transfer_.back() == '\n') transfer_.pop_back();
    view.Assign(transfer_);
    Hold(view, transfer_);
    return None;
  }

  bool Put(const RecordView& view, uint32_t number) {
    const uint64_t offset = Offset_Of(view, number);
    changed_ = true;
    if (!Succeeded(stream_.WriteAt(offset, view.Bytes().substr(0, Length_Of(view))))) return false;
    size_ = std::max(size_, offset + Length_Of(view));
    return true;
  }

  void ApplyTerminator(const RecordView& view) const {
    const char terminator = File().Def().terminator;
    const size_t length = Length_Of(view);
    if (terminator != 0) view.record[length - 1] = terminator;
    if (terminator == '\n' && length > 1) view.record[length - 2] = '\r';
  }

  RuntimeError Insert(RecordView& view, uint32_t number) {
    if (!MayChange()) return ReadWriteFailed;
    ApplyTerminator(view);
    if (number > Records(view)) {
      // Another program's change in the middle would cut this record off when it ends, and so
      // would a journal that a kill left, when it is finished.
      const TailChange change(stream_, path_);
      // Where the lock cannot be taken, an append goes on as it did before there was one.
      if (!ReadyToChange(change)) return ReadWriteFailed;
      if (!StillHasAName() || !Measured()) return ReadWriteFailed;
      const uint64_t sizeBefore = size_;
      const std::optional<FileStamp> before = Stamp_Of(stream_);
      number = Records(view) + 1;
      if (!Put(view, number)) {
        stream_.Truncate(sizeBefore);
        return ReadWriteFailed;
      }
      Restamp(before, Stamp_Of(stream_));
      notes_[view.Number()] = NoteOf(change.Marks());
    } else {
      TailChange change(stream_, path_);
      const NumberNote before = NoteOf(change.Marks());
      // What a killed process left half done may have been finished meanwhile.
      if (!Measured()) return ReadWriteFailed;
      const uint64_t offset = std::min(Offset_Of(view, number), size_);
      const bool done =
          Succeeded(change.ReplaceTail(offset, view.Bytes().substr(0, Length_Of(view)), offset));
      if (!Settled(change, view, before)) return WriteRecordFailed;
      // A full disk is met before the records move.
      if (!done) return change.Touched() ? WriteRecordFailed : ReadWriteFailed;
      size_ += Length_Of(view);
      Renote(view, before, NoteOf(change.Marks()));
      File().RecordsRenumbered([number](uint32_t old) { return old >= number ? old + 1 : old; });
    }
    view.currentRecord = number;
    Hold(view, view.Bytes().substr(0, Length_Of(view)));
    Notify(RecordChangeOp::Added);
    lastAdded_ = number;
    return None;
  }

  // The file's size, into size_; where it cannot be read, as on a share that answers fstat by name
  // once the file has been renamed through another mount, the statement fails and the log says
  // why: a size of 0 would put the next record over the first, or end a walk at the start.
  bool Measured() {
    uint64_t size = 0;
    if (const WinError error = stream_.Size(size); Failed(error)) return Unreadable(error);
    size_ = size;
    return true;
  }

  bool Unreadable(WinError error) {
    Log_Force_Line(fmt::format("{}: the state of the open file cannot be read (system error {}), "
                               "so it is taken as renamed or removed: nothing is read from it or "
                               "written to it",
                               path_.string(), Number_Of(error)),
                   "SEQ");
    lastError_ = error;
    return false;
  }

  // Once an insert or a delete could be neither made nor put back, nothing is done with the file
  // until it is opened again, which settles it.
  bool Refused() {
    if (unsettled_.Refuses()) lastError_ = UnsettledChange::kRefusal;
    return unsettled_.Refuses();
  }

  // The change lock is held, and a change that a killed process left has been finished, through
  // this program's own descriptor where the lock could be taken.
  bool ReadyToChange(const TailChange& change) {
    const bool ready =
        Succeeded(change.Locked() ? change.Ready() : Finish_Interrupted_Change(path_, &stream_));
    LoseIfUnsynced(change);
    return ready;
  }

  // After a change that moves records, made or failed: false when it left the file unsettled. A
  // change put back leaves every number where it was.
  bool Settled(const TailChange& change, const RecordView& view, const NumberNote& before) {
    LoseIfUnsynced(change);
    if (!unsettled_.Settled(change)) {
      lastError_ = UnsettledChange::kRefusal;
      return false;
    }
    if (change.Touched()) Renote(view, before, NoteOf(change.Marks()));
    return true;
  }

  // A sync of the file that failed in the change, or in finishing a journal, costs what had not
  // reached the disk before it.
  void LoseIfUnsynced(const TailChange& change) {
    if (Failed(change.SyncFailure()) && changed_) lostWrites_.Lose(path_, change.SyncFailure());
  }

  kiv::File stream_;
  fs::path path_;         // as it was found at the open, from the root
  fs::path journal_;      // beside it
  uint64_t size_ = 0;     // as it was at the open or at our last change
  bool changed_ = false;  // written since the last sync
  UnsettledChange unsettled_;
  LostWrites lostWrites_;  // until the close
  uint32_t lastAdded_ = 0;
  WinError lastError_ = WinError::None;
  std::optional<HolderMark> holding_;  // from the first change on, while the file is open
  bool toldMarkLost_ = false;
  std::string transfer_;
  bool wasPastEnd_ = false;  // the last fetch found the file ending before the record
  // By view number: the file when the view's current number was taken.
  std::map<uint16_t, NumberNote> notes_;
  // And by group: the file when the group took its records' numbers.
  std::map<const FileGroup*, NumberNote> groupNotes_;
  struct Held {
    uint32_t number = 0;
    std::string bytes;
  };
  static constexpr size_t kHeldRecords = 2;
  std::map<uint16_t, std::vector<Held>> held_;  // by view number, the newest first
};

}  // namespace

std::unique_ptr<Storage> Make_Sequential_Storage(RecordFile& file) {
  return std::make_unique<SequentialStorage>(file);
}

RuntimeError Reorder_Records(RecordFile& file, RecordView& view, const FileGroup& group,
                             const RecordOrder& order) {
  return dynamic_cast<SequentialStorage&>(*file.GetStorage()).Reorder(view, group, order);
}

}  // namespace kiv
