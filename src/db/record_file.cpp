/*
 * Passes the operations on a file to its storage, and keeps what surrounds them: the open flag,
 * the record buffers of the views, and the groups and positions that must follow the records. Work
 * on records goes through WhileOpen, which refuses a closed file, while work on the file as a
 * whole, such as Create or Rename, goes through WithStorage and needs no open file. Groups are
 * told only after the storage has succeeded.
 */
#include "db/record_file.h"

#include "db/groups/active_groups.h"
#include "db/groups/work_file.h"

namespace kiv {

using enum RuntimeError;

RecordFile::RecordFile(const FileDef& definition)
    : definition_(definition),
      name_(Def().name),
      attributes_(Def().attributes),
      flags_(Def().openFlags & ~kOpenIsOpen) {
  views_.reserve(Def().views.size());
  for (const ViewDef& view : Def().views) views_.push_back({view});
}

RecordFile::~RecordFile() = default;

// The storage is made at first need and kept through a close. When none can be made, the next call
// tries again.
Storage* RecordFile::GetStorage() {
  if (!storage_) storage_ = Make_Storage(*this);
  return storage_.get();
}

template <typename Operation>
RuntimeError RecordFile::WithStorage(Operation operation) {
  return GetStorage() != nullptr ? operation(*storage_) : UnsupportedFileOperation;
}

// The storage is used without a null check, because Open sets the open flag only once there is
// one.
template <typename Operation>
RuntimeError RecordFile::WhileOpen(Operation operation) {
  return IsOpen() ? operation(*storage_) : FileNotOpen;
}

RuntimeError RecordFile::CheckAccess(LockMode lock) const {
  constexpr uint8_t kLockBits = 0x07;
  // Only the low three bits choose the case, so 0x0A is judged as 2. Modes not named below pass
  // without a check.
  switch (static_cast<LockMode>(static_cast<uint8_t>(lock) & kLockBits)) {
    case LockMode::Read: return HasFlag(kOpenRead) ? None : NotOpenForReading;
    case LockMode::ForWrite:
    case LockMode::ForWriteAfter:
    case LockMode::ForRewrite: return HasFlag(kOpenWrite) ? None : NotOpenForWriting;
    default: return None;
  }
}

RuntimeError RecordFile::Open(OpenFlags flags, const OpenOptions& options) {
  // A second open succeeds without effect: its flags and options are ignored.
  if (IsOpen()) return None;
  flags_ = flags & ~kOpenIsOpen;
  if (GetStorage() == nullptr) return WrongFileKind;
  // This must follow GetStorage, as the storage decides whether the views share a buffer. If the
  // open then fails, MarkClosed takes the buffers away from the views again.
  AttachRecordBuffers();
  const RuntimeError error = storage_->Open(options);
  if (Failed(error)) {
    MarkClosed();
  } else {
    flags_ |= kOpenIsOpen;
  }
  return error;
}

void RecordFile::AttachRecordBuffers() {
  const size_t length = Def().recordLength;
  // With a length of 100 and three views, separate buffers take 303 bytes and start at 0, 101 and
  // 202. A stride of 0 lays every view over the same 100 bytes, in a buffer of 101. The extra byte
  // lies outside the spans.
  const size_t stride = storage_->ViewsShareBuffer() ? 0 : length + 1;
  // The size is the same at every open, so the memory does not move.
  buffers_.assign(stride != 0 ? stride * views_.size() : length + 1, '\0');
  size_t offset = 0;
  for (RecordView& view : views_) {
    view.record = std::span(buffers_).subspan(offset, length);
    view.currentLength = view.def.recordLength;
    view.currentRecord = 0;
    offset += stride;
  }
}

RuntimeError RecordFile::Close() {
  if (!IsOpen()) return FileNotOpen;
  // The flag goes first, so that code that runs during the close finds the file closed and can
  // open it again. The file counts as closed even if the storage reports an error.
  flags_ &= ~kOpenIsOpen;
  const RuntimeError error = storage_->Close();
  if (!IsOpen()) MarkClosed();  // whoever heard of the close may have opened it again
  return error;
}

void RecordFile::MarkClosed() {
  flags_ &= ~kOpenIsOpen;
  // Only the spans are emptied; the buffer itself stays allocated for the next open.
  for (RecordView& view : views_) view.record = {};
}

RuntimeError RecordFile::Create(OpenFlags flags) {
  return WithStorage([&](Storage& storage) { return storage.Create(flags); });
}

RuntimeError RecordFile::Erase() {
  return WithStorage([](Storage& storage) { return storage.Erase(); });
}

RuntimeError RecordFile::Rename(std::string_view newName) {
  return WithStorage([&](Storage& storage) { return storage.Rename(newName); });
}

RuntimeError RecordFile::Reinit() {
  const RuntimeError error = WhileOpen([](Storage& storage) { return storage.Reinit(); });
  // Numbers start again, so a group's old members would come to name new records.
  if (!Failed(error)) RecordsRenumbered([](uint32_t) { return 0; });
  return error;
}

RuntimeError RecordFile::Rebuild() {
  return WithStorage([](Storage& storage) { return storage.Rebuild(); });
}

RuntimeError RecordFile::StorageExists() {
  return WithStorage([](Storage& storage) { return storage.Exists(); });
}

int RecordFile::CheckKeys() { return IsOpen() ? storage_->CheckKeys() : 0; }

RuntimeError RecordFile::Append(RecordView& view) {
  const RuntimeError error = WhileOpen([&](Storage& storage) { return storage.Append(view); });
  if (!Failed(error)) TellGroupsOfNewRecord(view, true);
  return error;
}

RuntimeError RecordFile::Write(RecordView& view, WriteFlags flags) {
  const RuntimeError error =
      WhileOpen([&](Storage& storage) { return storage.Write(view, flags); });
  if (!Failed(error)) TellGroupsOfNewRecord(view, false);
  return error;
}

// The storage is asked for the new record's number only if a work file needs it. The file must be
// checked again, since this call does not go through WhileOpen. If the number cannot be had, the
// work files hear nothing and the caller still sees success.
void RecordFile::TellGroupsOfNewRecord(RecordView& view, bool appended) {
  const WorkFiles workFiles = Work_Files_Over(view);
  uint32_t number = 0;
  if (workFiles.empty() || !IsOpen() || Failed(storage_->GetAddedPosition(view, number))) return;
  for (const auto& workFile : workFiles) {
    workFile->Offer(number, appended ? WorkFile::Where::AtEnd : WorkFile::Where::BeforeCurrent);
  }
}

RuntimeError RecordFile::Rewrite(RecordView& view, WriteFlags flags) {
  return WhileOpen([&](Storage& storage) { return storage.Rewrite(view, flags); });
}

RuntimeError RecordFile::Delete(RecordView& view, WriteFlags flags) {
  // A sequential file renumbers its records, which tells the work files all they need.
  const bool mustTell = Kind() != StorageKind::Sequential && !Work_Files_Over(view).empty();
  // The position has to be taken before the delete, while the view's record still exists.
  const std::optional<RecordPosition> position = mustTell ? Position(view) : std::nullopt;
  const RuntimeError error =
      WhileOpen([&](Storage& storage) { return storage.Delete(view, flags); });
  if (Failed(error)) return error;
  for (FileGroup* group : Active_Groups()) {
    if (group->view != &view) continue;
    group->recordIsValid = false;
    if (position && group->workFile) group->workFile->Remove(position->number);
  }
  return None;
}

RuntimeError RecordFile::Reread(RecordView& view) {
  return WhileOpen([&](Storage& storage) { return storage.Reread(view); });
}

RuntimeError RecordFile::Read(RecordView& view, ReadMode mode, int32_t count, LockMode lock) {
  const RuntimeError error =
      WhileOpen([&](Storage& storage) { return storage.Read(view, mode, count, lock); });
  // Of the reads here, only this one and ReadAtPositionWithGroups bring the groups along; the
  // others leave this step out.
  if (!Failed(error)) Move_Groups_Onto_Record(*this, view);
  return error;
}

RuntimeError RecordFile::ReadByKey(RecordView& view, const KeyDef& key, ReadMode mode,
                                   LockMode lock, std::string_view value) {
  return WhileOpen(
      [&](Storage& storage) { return storage.ReadByKey(view, key, mode, lock, value); });
}

RuntimeError RecordFile::ReadKeySet(RecordView& view, const KeySet& set, ReadMode mode,
                                    LockMode lock) {
  return WhileOpen([&](Storage& storage) { return storage.ReadKeySet(view, set, mode, lock); });
}

RuntimeError RecordFile::ReadAtPosition(RecordView& view, RecordPosition position) {
  return WhileOpen([&](Storage& storage) {
    // A number has meaning only for the kind of storage that gave it, so a position of another
    // kind is refused.
    return position.kind == Kind() ? storage.ReadAtPosition(view, position.number)
                                   : InvalidFileAccess;
  });
}

RuntimeError RecordFile::ReadAtPositionWithGroups(RecordView& view, RecordPosition position) {
  const RuntimeError error = ReadAtPosition(view, position);
  if (!Failed(error)) Move_Groups_Onto_Record(*this, view);
  return error;
}

RuntimeError RecordFile::ReadAtPercent(RecordView& view, const KeyDef* key, int percent) {
  return WhileOpen([&](Storage& storage) { return storage.ReadAtPercent(view, key, percent); });
}

RuntimeError RecordFile::GetPosition(RecordView& view, RecordPosition& position) {
  // Cleared first, so that a closed file leaves no old position behind. If the storage fails, the
  // kind is already set, so the result must be checked before the position is used.
  position = {};
  return WhileOpen([&](Storage& storage) {
    position.kind = Kind();
    return storage.GetPosition(view, position.number);
  });
}

std::optional<RecordPosition> RecordFile::Position(RecordView& view) {
  RecordPosition position;
  if (Failed(GetPosition(view, position))) return std::nullopt;
  return position;
}

int RecordFile::ComparePositions(RecordView& view, const KeySet& set, RecordPosition a,
                                 RecordPosition b) {
  // Only the numbers are passed on, so both positions must come from this file's kind of storage.
  return IsOpen() ? storage_->ComparePositions(view, set, a.number, b.number)
                  : kPositionsNotComparable;
}

std::optional<uint32_t> RecordFile::CountOrOrdinal(RecordView& view, const KeyDef* key,
                                                   bool ordinal) {
  // A closed file answers 0, not an empty optional.
  if (!IsOpen()) return 0;
  return ordinal ? storage_->Ordinal(view, key) : storage_->Count(view);
}

bool RecordFile::IsViewEmpty(RecordView& view) { return !IsOpen() || storage_->IsViewEmpty(view); }

bool RecordFile::InKeySet(RecordView& view, const KeySet& set) {
  return IsOpen() && storage_->InKeySet(view, set);
}

int RecordFile::KeyMatches(RecordView& view, const KeyDef& key, std::string_view bytes) {
  return IsOpen() ? storage_->KeyMatches(view, key, bytes) : kKeyNotComparable;
}

// The caller owns the position and the file keeps a weak pointer to it, through which
// RecordsRenumbered changes the number in place. Only sequential files do this; for other kinds
// the result is a plain copy that stays as it is.
std::shared_ptr<RecordPosition> RecordFile::TrackPosition(RecordPosition position) {
  auto tracked = std::make_shared<RecordPosition>(position);
  if (Kind() == StorageKind::Sequential) {
    std::erase_if(trackedPositions_, [](const auto& earlier) { return earlier.expired(); });
    trackedPositions_.push_back(tracked);
  }
  return tracked;
}

// The function maps an old number to its new one, or to 0 if the record is gone. When record 3 of
// 5 goes, 4 becomes 3 and 5 becomes 4, while a position at 3 stays. Call this once for each
// renumbering, as a second call would shift the numbers again.
void RecordFile::RecordsRenumbered(const Renumbering& newNumber) {
  for (const auto& tracked : trackedPositions_) {
    const std::shared_ptr<RecordPosition> position = tracked.lock();
    if (!position) continue;
    // The position of a record that is gone stays, and so names the one that took its place.
    if (const uint32_t number = newNumber(position->number); number != 0) position->number = number;
  }
  for (FileGroup* group : Active_Groups()) {
    // Groups are matched by file and not by view, as in Delete, because new numbers concern every
    // view of the file.
    if (group->file == this && group->workFile) group->workFile->Renumber(newNumber);
  }
}

}  // namespace kiv
