// FileMem: storing, finding and removing records.
#include "db/memory/file_mem.h"

#include <algorithm>
#include <cstring>

#include "qz/base/crc32.h"
#include "qz/base/trace_log.h"

namespace kiv {

using enum RuntimeError;

namespace {

// Clear of the numbers that the serving program gives to the records it sends.
constexpr uint32_t kRemoteNumberBase = 0x8000'0000;

// Gives the number of leading record bytes that an id's checksum covers. A fixedLength of 40 in a
// record of 100 gives 40; one of 0 or 200 gives the whole 100.
size_t Crc_Length_Of(const StorageDef& def) {
  return def.fixedLength != 0 ? std::min(def.fixedLength, def.recordLength) : def.recordLength;
}

}  // namespace

// Members are initialised in the order in which the class declares them, so keyCount_ is ready for
// lastAutoNumbers_, and slots_ learns the record length from buffer_.
FileMem::FileMem(RecordFile& file)
    : file_(file),
      buffer_(file.View(1)->record),
      crcLength_(Crc_Length_Of(file.Def())),
      keyCount_(file.Def().keys.size()),
      persistent_(file.HasAttribute(StorageDef::kPersistent)),
      slots_(buffer_.size()),
      lastNumber_(file.IsRemote() ? kRemoteNumberBase : 0),
      lastAutoNumbers_(keyCount_, Served_Range().lower) {
  for (const KeyDef& key : file.Def().keys) indexes_.emplace_back(&key, indexes_.size());
  // A file without keys gets one index without a key, so indexes_.front() exists for the methods
  // that walk all records. keyCount_ stays 0 and tells the two cases apart.
  if (indexes_.empty()) indexes_.emplace_back(nullptr, 0);
  if (persistent_) Load();
}

WinError FileMem::Release() {
  // The save needs the records and persistent_ as they are, so it comes before both are dropped.
  // The records go even when it fails.
  const WinError saved = Save();
  persistent_ = false;
  holding_.reset();
  Clear();
  return saved;
}

void FileMem::Notify(RecordChangeOp operation) const {
  Notify_Record_Change({.file = file_.Number(), .operation = operation});
}

// Each refusal comes before Insert, so a refused record leaves the table as it was. The record
// buffer may differ, though: auto numbers are written into it key by key, each before its own key
// is checked for a clash.
RuntimeError FileMem::Add(WriteFlags flags, uint32_t number) {
  duplicate_.reset();
  for (size_t key = 0; key < keyCount_; ++key) {
    GiveAutoNumber(key);
    if (ClashesInKey(key)) return DuplicateKeyOrBadPosition;
  }
  if (number != 0 && numbers_.contains(number)) return DuplicateKeyOrBadPosition;
  Insert(flags, number != 0 ? number : NextRecordNumber());
  ArmSave();
  return None;
}

// Looks up the buffer's value of the key. The current record is not left out, so a buffer just
// loaded from it clashes with that very record.
bool FileMem::ClashesInKey(size_t key) {
  const MemIndex& index = indexes_[key];
  if (index.Key()->AllowsDuplicates()) return false;
  const MemRecord* holder = index.Equal(Key_Value_Of(*index.Key(), BufferBytes()));
  if (holder != nullptr) duplicate_ = holder->number;
  return holder != nullptr;
}

bool FileMem::ClashesWithUniqueKey() {
  duplicate_.reset();
  for (size_t key = 0; key < keyCount_; ++key) {
    if (ClashesInKey(key)) return true;
  }
  return false;
}

// The holder was kept by number and not by address, so a record removed since then makes this
// answer false.
bool FileMem::DuplicateAsCurrent() { return duplicate_ && SeekRecordNumber(*duplicate_); }

MemRecord& FileMem::Insert(WriteFlags flags, uint32_t number) {
  MemRecord& record = TakeRecord();
  record.number = number;
  numbers_[number] = &record;
  // The number and the bytes go in before the record is filed in the indexes, whose order depends
  // on those bytes.
  StoreBuffer(record);
  for (MemIndex& index : indexes_) {
    if (index.Key() != nullptr) index.Insert(record);
  }
  if (keyCount_ == 0) InsertInSequence(record, (flags & kWriteAfterCurrent) != 0);
  ++count_;
  current_ = &record;
  return record;
}

// The lowest free slot: programs see it in the order of a file without keys.
MemRecord& FileMem::TakeRecord() {
  // A new slot is numbered with the old size, so a slot's number is its position. With slots 0 to
  // 2 in use and then 1 and 0 freed, the next record takes 0.
  auto slot = static_cast<uint32_t>(slots_.size());
  if (freeSlots_.empty()) {
    slots_.emplace_back().slot = slot;
  } else {
    slot = freeSlots_.top();
    freeSlots_.pop();
  }
  slots_[slot].live = true;
  return slots_[slot];
}

// Records are filed under their slots for as long as that gives the right order.
void FileMem::InsertInSequence(MemRecord& record, bool last) {
  // Slots have 32 bits, so a position from 2^32 upwards sorts behind each of them.
  constexpr uint64_t kBeyondEverySlot = uint64_t{1} << 32;
  MemIndex& index = indexes_.front();
  // With slots 0 to 2 filled and 1 freed, a record to be put last gets slot 1, which is not behind
  // slot 2. It goes to 2^32 + 1 instead, and the next one to 2^32 + 2, even if its slot is 3.
  if (addedOutOfSlotOrder_ == 0 && (!last || count_ == 0 || index.Last()->slot < record.slot)) {
    index.InsertAt(record, record.slot);
  } else if (last) {
    index.InsertAt(record, kBeyondEverySlot + ++addedOutOfSlotOrder_);
  } else {
    // A record that need not be last brings the whole file back to slot order. The new record is
    // among those filed here, because TakeRecord has marked it live.
    index.Clear();
    addedOutOfSlotOrder_ = 0;
    for (MemRecord& other : slots_) {
      if (other.live) index.InsertAt(other, other.slot);
    }
  }
}

// Gives the record its id and then the buffer's bytes. The id must come first, since the old bytes
// decide whether it may stay. Without persistence the ids are not entered in ids_, so RecordById
// does not find such records.
void FileMem::StoreBuffer(MemRecord& record) {
  if (!persistent_) {
    // A persistent record keeps its id while its first crcLength_ bytes stay the same. With a
    // crcLength_ of 40, a change at offset 60 keeps the id and one at offset 10 replaces it. Empty
    // bytes mean a record that is new in its slot.
    record.id = Make_Record_Id(Get_Node_Word(), 0);
  } else if (nextId_ != 0 || record.Bytes().empty() ||
             !record.Bytes().starts_with(BufferBytes().substr(0, crcLength_))) {
    const RecordId id = nextId_ != 0 ? std::exchange(nextId_, 0) : UnusedIdForBuffer();
    // The old entry is looked up under record.id, so it has to go before the new id is assigned.
    ForgetId(record);
    record.id = id;
    ids_.emplace(id, &record);
  }
  record.SetBytes(BufferBytes());
}

// Starts from the checksum of the covered bytes and counts up past ids in use, so two records with
// equal leading bytes get neighbouring ids. After 0xFFFFFFFF the sum wraps to 0, which max turns
// into 1.
RecordId FileMem::UnusedIdForBuffer() const {
  uint32_t crc = Crc32_Text(BufferBytes().substr(0, crcLength_));
  while (ids_.contains(Make_Record_Id(Get_Node_Word(), crc))) crc = std::max(crc + 1, 1u);
  return Make_Record_Id(Get_Node_Word(), crc);
}

void FileMem::ForgetId(MemRecord& record) {
  const auto [first, end] = ids_.equal_range(record.id);
  // Several records may share an id, so the entry is told by its address. Erasing by id alone
  // would lose the others.
  const auto own = std::find_if(first, end, [&](auto& entry) { return entry.second == &record; });
  if (own != end) ids_.erase(own);
}

// Equal bytes leave the record, its id and its indexes untouched. `stored` is filled before the
// change, since the old bytes are gone afterwards.
RuntimeError FileMem::RewriteCurrent(StoredChange* stored) {
  if (current_ == nullptr) return DeleteRecordFailed;
  if (stored != nullptr) *stored = {std::string(current_->Bytes()), std::string(BufferBytes())};
  if (current_->Bytes() != BufferBytes()) {
    StoreBuffer(*current_);
    Reindex(*current_);
  }
  return None;
}

bool FileMem::RewriteByNumber(uint32_t number, std::string_view bytes) {
  if (!SeekRecordNumber(number)) return false;
  // Loading first lets short input keep the rest of the record: 30 bytes for a record of 100 leave
  // the last 70 as they were. Longer input is cut to the record length.
  LoadCurrent();
  std::ranges::copy(bytes.substr(0, buffer_.size()), buffer_.begin());
  RewriteCurrent();
  return true;
}

void FileMem::Reindex(MemRecord& record) {
  for (MemIndex& index : indexes_) index.Reindex(record);
}

RuntimeError FileMem::DeleteCurrent(StoredChange* stored) {
  if (current_ == nullptr) return DeleteRecordFailed;
  if (stored != nullptr) stored->before = current_->Bytes();
  Remove(*current_);
  // Remove leaves current_ on the freed slot, so it is moved at once. If that was the last record,
  // current_ becomes null and LoadCurrent leaves the buffer alone.
  current_ = indexes_.front().First();
  LoadCurrent();
  return None;
}

// Takes the record out of each structure that points to it before its slot is free for reuse. The
// copy for removedFromImage_ must be made before ClearBytes. current_ is not touched, so the
// caller has to set it.
void FileMem::Remove(MemRecord& record) {
  if (persistent_ && SeenInImage(record.id) != nullptr)
    removedFromImage_.emplace(record.id, record.Bytes());
  for (MemIndex& index : indexes_) index.Remove(record);
  ForgetNumber(record);
  ForgetId(record);
  record.ClearBytes();
  record.live = false;
  record.marked = false;
  freeSlots_.push(record.slot);
  --count_;
}

// The indexes and maps point into slots_, so all are emptied together. lastNumber_ and
// lastAutoNumbers_ stay, so numbering goes on from where it was.
void FileMem::Clear() {
  for (MemIndex& index : indexes_) index.Clear();
  numbers_.clear();
  ids_.clear();
  slots_.clear();
  freeSlots_ = {};
  count_ = 0;
  current_ = nullptr;
  addedOutOfSlotOrder_ = 0;
}

WinError FileMem::DeleteAll() {
  if (count_ > 0) {
    if (const WinError error = Save(); Failed(error)) {
      // Not on the disk: they stay for a later close to save.
      ArmSave();
      return error;
    }
  }
  Clear();
  // The notice follows the clearing, so listeners find an empty table. It is sent even if there
  // was no record before.
  Notify(RecordChangeOp::Reopened);
  return WinError::None;
}

void FileMem::ClearMarks() {
  for (MemRecord& record : slots_) record.marked = false;
}

// numbers_ is built anew from the numbers that the surviving records carry. An unmarked record may
// still carry number 5 when a marked one has been given 5 too; ForgetNumber compares addresses, so
// removing the first does not lose the second. No record is current afterwards, and the buffer
// stays.
void FileMem::DeleteUnmarked() {
  const uint32_t countBefore = count_;
  numbers_.clear();
  for (MemRecord& record : slots_) {
    if (record.live && !record.marked) Remove(record);
    if (record.live) numbers_[record.number] = &record;
  }
  current_ = nullptr;
  if (count_ != countBefore) Notify(RecordChangeOp::Emptied);
}

MemRecord* FileMem::RecordByNumber(uint32_t number) const {
  const auto found = numbers_.find(number);
  return found != numbers_.end() ? found->second : nullptr;
}

MemRecord* FileMem::RecordById(RecordId id) const {
  const auto found = ids_.find(id);
  return found != ids_.end() ? found->second : nullptr;
}

// The bound is keyCount_ and not the size of indexes_, so a subscription's index cannot be reached
// by a key number.
const MemIndex* FileMem::Index(size_t key) const {
  if (keyCount_ == 0) return &indexes_.front();
  return key >= 1 && key <= keyCount_ ? &indexes_[key - 1] : nullptr;
}

MemRecord* FileMem::NthRecord(size_t key, int64_t ordinal) const {
  const MemIndex* index = Index(key);
  return index != nullptr ? index->Nth(ordinal) : nullptr;
}

uint32_t FileMem::RecordOrdinal(size_t key) const {
  const MemIndex* index = Index(key);
  return index != nullptr && current_ != nullptr ? index->Ordinal(*current_) : 0;
}

uint32_t FileMem::OrdinalOfNumber(size_t key, uint32_t number) const {
  const MemIndex* index = Index(key);
  const MemRecord* record = RecordByNumber(number);
  return index != nullptr && record != nullptr ? index->Ordinal(*record) : 0;
}

MemRecord* FileMem::Neighbour(const MemIndex& index, int32_t steps) const {
  if (current_ == nullptr) return index.Nth(steps);
  if (steps == 1) {
    // A walk in key order goes from one scattered record to another. The one after the next is
    // asked for from memory now, so that it is at hand for the following step.
    MemRecord* next = index.Next(*current_);
    if (const MemRecord* ahead = next != nullptr ? index.Next(*next) : nullptr)
      ahead->Prefetch(buffer_.size());
    return next;
  }
  if (steps == -1) return index.Previous(*current_);
  // The sum is made in 64 bits: from ordinal 2, five steps back give -3, where 32 unsigned bits
  // would wrap to a huge ordinal.
  return index.Nth(int64_t{index.Ordinal(*current_)} + steps);
}

bool FileMem::MoveTo(MemRecord* record) {
  if (record != nullptr) current_ = record;
  return record != nullptr;
}

RuntimeError FileMem::LoadCurrent() {
  if (current_ == nullptr) return RecordNotFound;
  // Every stored record is as long as the buffer. That length is known before the record comes
  // from memory, so all of its lines are asked for at once, with those of its place in each index
  // that a rewrite reads next.
  current_->Prefetch(buffer_.size());
  std::memcpy(buffer_.data(), current_->Bytes().data(), buffer_.size());
  return None;
}

// Copies the buffer, not the stored record, so that changes the program has not yet written
// survive until RestoreCurrent.
std::optional<SavedCurrent> FileMem::CopyCurrent() const {
  if (current_ == nullptr) return std::nullopt;
  return SavedCurrent{current_->number, std::string(BufferBytes())};
}

void FileMem::RestoreCurrent(const std::optional<SavedCurrent>& saved, uint32_t changed) {
  if (!saved || !SeekRecordNumber(saved->number)) {
    current_ = indexes_.front().First();
  } else if (saved->number == changed) {
    // The saved bytes are older than the change to this record, and putting them back would hide
    // it from the program.
    LoadCurrent();
  } else {
    std::ranges::copy(saved->bytes, buffer_.begin());
  }
}

bool FileMem::AddSubscriptionIndex(const KeyDef& key) {
  const std::vector<KeyDef>& aliasKeys = file_.Def().aliasKeys;
  // A file without alias keys needs no index of its own here, and one that is already there is not
  // built twice.
  if (aliasKeys.empty() || FindSubscriptionIndex(key.number) != nullptr) return true;
  const auto own = std::ranges::find(aliasKeys, key.number, &KeyDef::number);
  if (own == aliasKeys.end()) {
    Trace(LogDetailFlags::Files, "DS key not found key_name={} key_code={}", key.name, key.number);
    return false;
  }
  // The index keeps the address of the file's own key definition, not of the argument. Growing a
  // deque at its end leaves its elements in place, so pointers to earlier indexes stay good.
  MemIndex& index = indexes_.emplace_back(&*own, indexes_.size());
  // The empty prefix matches every record, so the new index starts with all that are stored;
  // Insert keeps it up to date from then on.
  for (MemRecord* record : indexes_.front().PrefixRange({})) index.Insert(*record);
  return true;
}

const MemIndex* FileMem::FindSubscriptionIndex(uint16_t key) const {
  // Without keys, position 0 holds the index whose Key() is null, so the search has to start
  // behind it.
  for (size_t position = std::max<size_t>(keyCount_, 1); position < indexes_.size(); ++position) {
    if (indexes_[position].Key()->number == key) return &indexes_[position];
  }
  return nullptr;
}

void FileMem::LogContent() const {
  const ForcedLogSection section;
  Log_Begin_Line("Table content log required: ");
  Log_Append({LogItem::Bracketed("sh_code"), LogItem::Integer(file_.Def().fileCode),
              LogItem::Bracketed("file"), LogItem::Bracketed(file_.Name()),
              LogItem::Bracketed("num_recs"), LogItem::Integer(count_)});
  // Records are listed in the order of the first key, or in sequence for a file without keys.
  for (const MemRecord* record : indexes_.front().PrefixRange({})) {
    Log_Append({LogItem::Bracketed("~idx"), LogItem::Integer(record->number),
                LogItem::Bracketed("env"), LogItem::Integer(Low_Half(record->id)),
                LogItem::Bracketed("crc32"), LogItem::Integer(High_Half(record->id)),
                LogItem::Bracketed("data"), LogItem::Raw(record->Bytes())});
  }
}

}  // namespace kiv
