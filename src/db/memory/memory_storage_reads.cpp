// MemoryStorage: reading, and the questions about positions.
#include <algorithm>

#include "db/memory/memory_storage.h"
#include "db/record_hooks.h"

namespace kiv {

using enum RuntimeError;

namespace {

size_t Key_Number(const RecordView& view, const KeyDef* key = nullptr) {
  // A key that is given wins, else the view's default. Key numbers start at 1, so a default of 0
  // also means key 1.
  return key != nullptr ? key->number : std::max<size_t>(view.def.defaultKey, 1);
}

// The modes that need no key value. First and Last succeed even on an empty file, whose read then
// fails for want of a record to load; a mode without a meaning stays where it is.
bool Step(FileMem& table, const MemIndex& index, ReadMode mode) {
  switch (mode) {
    case ReadMode::First: table.MoveTo(index.First()); return true;
    case ReadMode::Last: table.MoveTo(index.Last()); return true;
    case ReadMode::Previous: return table.MoveTo(table.Neighbour(index, -1));
    case ReadMode::Next: return table.MoveTo(table.Neighbour(index, 1));
    // Staying put counts as success for Current and for the modes behind KeyNearest. Modes that
    // need a count or a key value, and that the caller did not handle, fail here.
    default: return mode == ReadMode::Current || mode > ReadMode::KeyNearest;
  }
}

bool Move(FileMem& table, const MemIndex& index, ReadMode mode, int32_t count) {
  switch (mode) {
    case ReadMode::Numbered: return table.MoveTo(index.Nth(count));
    case ReadMode::Forward:
    // Both modes pass the count on as it is, so its sign gives the direction and the mode does
    // not.
    case ReadMode::Backward: return table.MoveTo(table.Neighbour(index, count));
    default: return Step(table, index, mode);
  }
}

bool Seek(FileMem& table, const MemIndex& index, ReadMode mode, std::string_view value) {
  switch (mode) {
    case ReadMode::KeyEqual: return table.MoveTo(index.Equal(value));
    case ReadMode::KeyAtLeast:
    case ReadMode::KeyNearest: return table.MoveTo(index.GreaterOrEqual(value));
    case ReadMode::KeyAtMost: return table.MoveTo(index.LessOrEqual(value));
    default: return Step(table, index, mode);
  }
}

bool Seek_In_Set(FileMem& table, const MemIndex& index, ReadMode mode, std::string_view prefix) {
  switch (mode) {
    case ReadMode::First: table.MoveTo(index.PrefixFirst(prefix)); return true;
    case ReadMode::Last: table.MoveTo(index.PrefixLast(prefix)); return true;
    // The prefix may be shorter than the key, so an equal search becomes the first record at or
    // after it. ReadKeySet then checks whether that record belongs: prefix "AB" accepts "ABX", but
    // rejects "B" when nothing in between is filed.
    case ReadMode::KeyEqual: return table.MoveTo(index.GreaterOrEqual(prefix));
    default: return Seek(table, index, mode, prefix);
  }
}

}  // namespace

// A remote file fetches its next page as the program nears the end of what it has.
void MemoryStorage::AskForMore() const {
  if (File().IsRemote() && Record_Hooks().requestMore) Record_Hooks().requestMore(File(), nullptr);
}

RuntimeError MemoryStorage::Deliver(LockMode lock) {
  // With any other lock mode the record has become current but the buffer keeps its content.
  if (lock != LockMode::Read) return None;
  AskForMore();
  return table_->LoadCurrent();
}

// Fills the buffer from the current record again and, if there is none, makes the first record of
// key 1 current. That one is not loaded, and the given failure is returned whatever these steps
// yield.
RuntimeError MemoryStorage::StayPut(RuntimeError failure) {
  table_->LoadCurrent();
  MemoryCurrentRecordTest();
  return failure;
}

RuntimeError MemoryStorage::Reread(RecordView&) {
  if (File().Def().fileCode != 0) AskForMore();
  return table_->LoadCurrent();
}

RuntimeError MemoryStorage::Read(RecordView& view, ReadMode mode, int32_t count, LockMode lock) {
  const MemIndex* index = table_->Index(Key_Number(view));
  if (index == nullptr) return FileNotOpen;
  // A failed move goes through StayPut, which loads the buffer anew; ReadByKey leaves it alone.
  return Move(*table_, *index, mode, count) ? Deliver(lock) : StayPut(EndOfFile);
}

// A miss leaves the buffer as the program filled it, ready to be written.
RuntimeError MemoryStorage::ReadByKey(RecordView&, const KeyDef& key, ReadMode mode, LockMode lock,
                                      std::string_view value) {
  const MemIndex* index = table_->Index(key.number);
  if (index == nullptr) return FileNotOpen;
  return Seek(*table_, *index, mode, value) ? Deliver(lock) : EndOfFile;
}

RuntimeError MemoryStorage::ReadKeySet(RecordView& view, const KeySet& set, ReadMode mode,
                                       LockMode lock) {
  const MemIndex* index = table_->Index(Key_Number(view, set.key));
  if (index == nullptr) return FileNotOpen;
  // Remembered because a step follows the whole index and may leave the set. With prefix "A" and
  // "AZ" current, Next lands on "BA"; the test below fails, "AZ" becomes current again and the
  // answer is EndOfFile.
  MemRecord* const former = table_->CurrentRecord();
  if (!Seek_In_Set(*table_, *index, mode, set.prefix)) return StayPut(EndOfFile);
  // First and Last report success even without a record, so the null has to be caught before
  // BeginsWith dereferences it.
  if (table_->CurrentRecord() == nullptr) return StayPut(RecordNotFound);
  if (!index->BeginsWith(*table_->CurrentRecord(), set.prefix)) {
    table_->MoveTo(former);
    return StayPut(EndOfFile);
  }
  if (lock == LockMode::Read) AskForMore();
  return table_->LoadCurrent();
}

RuntimeError MemoryStorage::ReadAtPosition(RecordView&, uint32_t number) {
  // Goes by record number alone, so no index takes part.
  return table_->SeekRecordNumber(number) ? Deliver(LockMode::Read) : OutsideKeySet;
}

RuntimeError MemoryStorage::ReadAtPercent(RecordView& view, const KeyDef* key, int percent) {
  constexpr int kHundredPercent = 100;
  if (table_->RecordCount() == 0) return FileNotOpen;
  // Rounds down, but never below the first record: 50 percent of 7 records is 350 / 100 = 3, and 0
  // percent gives 1. The product is formed in 64 bits so that a large table does not overflow it.
  // The record found becomes current without being loaded into the buffer.
  const int64_t ordinal =
      std::max<int64_t>(int64_t{percent} * table_->RecordCount() / kHundredPercent, 1);
  return table_->MoveTo(table_->NthRecord(Key_Number(view, key), ordinal)) ? None : EndOfFile;
}

RuntimeError MemoryStorage::GetPosition(RecordView&, uint32_t& number) {
  if (table_->RecordCount() == 0) return FileNotOpen;
  // 0 says that the table has records but none is current.
  number = table_->CurrentRecord() != nullptr ? table_->CurrentRecord()->number : 0;
  return None;
}

bool MemoryStorage::IsViewEmpty(RecordView&) { return table_->RecordCount() == 0; }

int MemoryStorage::ComparePositions(RecordView& view, const KeySet& set, uint32_t a, uint32_t b) {
  const uint32_t placeOfA = table_->OrdinalOfNumber(Key_Number(view, set.key), a);
  const uint32_t placeOfB = table_->OrdinalOfNumber(Key_Number(view, set.key), b);
  // Ordinals count from 1, so 0 means that the index has no place for that number. Otherwise the
  // sign tells the order: places 3 and 5 give 0 - 1 = -1.
  if (placeOfA == 0 || placeOfB == 0) return kPositionsNotComparable;
  return (placeOfA > placeOfB) - (placeOfA < placeOfB);
}

std::optional<uint32_t> MemoryStorage::Count(RecordView&) {
  if (File().IsRemote() && Record_Hooks().remoteRequestState) {
    // The number announced for the remote request goes before the local count, since only some
    // pages may have arrived. A negative one means that none is known.
    if (const int32_t announced = Record_Hooks().remoteRequestState(File(), nullptr);
        announced >= 0)
      return announced;
  }
  return table_->RecordCount();
}

std::optional<uint32_t> MemoryStorage::Ordinal(RecordView& view, const KeyDef* key) {
  return table_->RecordOrdinal(Key_Number(view, key));
}

std::optional<uint32_t> MemoryStorage::CountBetween(RecordView& view, const KeyDef* key, uint32_t a,
                                                    uint32_t b) {
  const uint32_t first = table_->OrdinalOfNumber(Key_Number(view, key), a);
  const uint32_t last = table_->OrdinalOfNumber(Key_Number(view, key), b);
  // Both ends count: places 3 and 7 give 5. Ends in reverse order or without a place give 0; a
  // missing `last` is 0 and so always below `first`.
  return first != 0 && last >= first ? last - first + 1 : 0;
}

bool MemoryStorage::InKeySet(RecordView& view, const KeySet& set) {
  const MemIndex* index = table_->Index(Key_Number(view, set.key));
  const MemRecord* record = table_->CurrentRecord();
  // Tests the value under which the record is filed, so changes made in the buffer but not yet
  // written do not count.
  return index != nullptr && record != nullptr && index->BeginsWith(*record, set.prefix);
}

void MemoryStorage::SaveOrRestoreMemoryRecord(bool restore) {
  if (restore) {
    // The copy is kept after a restore, so it can be restored again until another save replaces it
    // or UndoOpen drops it.
    table_->RestoreCurrent(savedCopy_);
  } else {
    savedCopy_ = table_->CopyCurrent();
  }
}

bool MemoryStorage::MemoryCurrentRecordTest() {
  // Has an effect besides its answer: with no current record it moves to the first of key 1,
  // without loading it. False means that the file is closed or has no record to move to.
  return table_ && (table_->CurrentRecord() != nullptr || table_->MoveTo(table_->NthRecord(1, 1)));
}

}  // namespace kiv
