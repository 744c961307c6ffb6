// MemoryStorage: opening, closing and changing records.
#include "db/memory/memory_storage.h"

#include "db/memory/column_operations.h"
#include "db/record_hooks.h"
#include "db/tables/c_data_mem.h"
#include "db/tables/table_network.h"
#include "db/triggers.h"

namespace kiv {

using enum RuntimeError;

void Install_Memory_Files() {
  Register_Storage_Kind(StorageKind::Memory,
                        [](RecordFile& file) { return std::make_unique<MemoryStorage>(file); });
}

std::shared_ptr<FileMem> Memory_Table_Of(RecordFile& file) {
  // The cast gives null both for a missing storage and for one of another kind; a memory file that
  // is closed answers null through its empty table_.
  const auto* storage = dynamic_cast<MemoryStorage*>(file.GetStorage());
  return storage != nullptr ? storage->Table() : nullptr;
}

// The table comes first, because filling, publishing and the remote request all work on it. From
// then on each failure goes through UndoOpen, which leaves the storage closed again.
RuntimeError MemoryStorage::Open(const OpenOptions& options) {
  if (File().View(1) == nullptr) return FileWithoutView;
  if (File().Def().recordLength == 0) return ZeroRecordLength;
  table_ = std::make_shared<FileMem>(File());
  if (table_->Refused()) {
    UndoOpen();
    lastError_ = WinError::SharingViolation;
    return OpenFailed;
  }
  // The array is taken out of boundArray_ before it is used, so it fills the table for this one
  // open only, even if a later step fails.
  if (const auto array = std::exchange(boundArray_, std::nullopt)) {
    if (const RuntimeError error = FillFrom(*array); Failed(error)) {
      UndoOpen();
      return error;
    }
  }

  RuntimeError error = File().IsPublished() ? Publish(options.localOnly) : None;
  if (!Failed(error)) error = OpenRemote(options.localOnly);
  if (Failed(error)) {
    UndoOpen();
    return error;
  }
  table_->SetNumberRange();
  table_->RenumberAll();
  return None;
}

RuntimeError MemoryStorage::Publish(bool localOnly) {
  network_ = Table_Network();
  if (network_ == nullptr) return NetworkNotRunning;
  auto published = std::make_shared<C_DATA_MEM>(table_, *network_, localOnly);
  const RuntimeError error = network_->AddTable(published);
  // Kept only once the network has accepted the table, so that UndoOpen never removes one that was
  // not added.
  if (!Failed(error)) published_ = std::move(published);
  return error;
}

RuntimeError MemoryStorage::OpenRemote(bool localOnly) {
  if (!File().HasAttribute(StorageDef::kRemote | StorageDef::kRemoteToOpen)) return None;
  // The two marks change places: a local open leaves kRemoteToOpen set for a later open and sends
  // nothing, a full one sets kRemote and sends the request. Without a hook to send it, the open
  // fails.
  File().SetAttribute(StorageDef::kRemote, !localOnly);
  File().SetAttribute(StorageDef::kRemoteToOpen, localOnly);
  if (localOnly) return None;
  const auto& openRequest = Record_Hooks().openRemoteRequest;
  return openRequest ? openRequest(File(), nullptr) : SharedFileUnavailable;
}

// Needs table_ to be set, since the table is released at the end without a test. The local
// pointers keep both objects alive while the members already read as closed.
WinError MemoryStorage::UndoOpen() {
  // Taken first: stopping a published table sends a notice, whose listener may open the file again.
  const std::shared_ptr<FileMem> table = std::exchange(table_, nullptr);
  const std::shared_ptr<C_DATA> published = std::exchange(published_, nullptr);
  savedCopy_.reset();
  if (published) network_->RemoveTable(published->Number());
  return table->Release();
}

// Remote requests are closed while the table is still in place; the notice goes out after
// UndoOpen, so that a listener finds the file closed.
RuntimeError MemoryStorage::Close() {
  if (File().IsRemote() && File().Def().fileCode != 0 && Record_Hooks().closeRemoteRequests)
    Record_Hooks().closeRemoteRequests(File(), nullptr);
  const WinError saved = UndoOpen();
  Notify_Record_Change({.file = File().Number(), .operation = RecordChangeOp::Reopened});
  // Closed all the same, as after any failed close; the log says where its records are, if any.
  if (Failed(saved)) lastError_ = saved;
  return Failed(saved) ? CloseFailed : None;
}

RuntimeError MemoryStorage::SaveBeforeEmptying() {
  if (const WinError error = table_->Save(); Failed(error)) {
    // The records stay, so the save is armed again and not lost with this failed attempt.
    table_->ArmSave();
    lastError_ = error;
    return ReadWriteFailed;
  }
  return None;
}

RuntimeError MemoryStorage::EmptyTable() {
  if (const WinError error = table_->DeleteAll(); Failed(error)) {
    lastError_ = error;
    return ReadWriteFailed;
  }
  return None;
}

// An unpublished table is emptied in one step. A published one loses its records one at a time
// through DeletePublish, so that each deletion takes the published route.
RuntimeError MemoryStorage::Erase() {
  const std::shared_ptr<FileMem> table = table_;
  if (!table) return FileNotOpen;
  if (table->RecordCount() == 0) return None;
  if (const std::shared_ptr<C_DATA> published = published_) {
    // Makes a record current, where there is one, before the first delete. The loop ends at the
    // first delete that fails, which is also how it ends when nothing is left.
    MemoryCurrentRecordTest();
    while (!Failed(published->DeletePublish(kWriteAfterCurrent))) {
    }
  } else if (const RuntimeError error = EmptyTable(); Failed(error)) {
    return error;
  }
  // A record that is still there keeps its number and one that is gone maps to 0: if only record 5
  // survived, 5 gives 5 and 4 gives 0.
  File().RecordsRenumbered([&](uint32_t old) { return table->RecordByNumber(old) ? old : 0; });
  return None;
}

RuntimeError MemoryStorage::Reinit() {
  const std::shared_ptr<FileMem> table = table_;
  // Empties the table directly, even when it is published, unlike Erase.
  if (const RuntimeError error = EmptyTable(); Failed(error)) return error;
  table->ArmSave();
  return None;
}

RuntimeError MemoryStorage::Rebuild() {
  const std::shared_ptr<FileMem> table = table_;
  // A closed file with a bound array counts as a success, because the next open fills the table
  // from that array.
  if (!table) return boundArray_ ? None : FileNotOpen;
  // A published table is synchronised anew through the network; the local renumbering and its
  // notice are then left out.
  if (published_) return network_->Resync(published_->Number());
  table->RenumberAll();
  table->Notify(RecordChangeOp::Emptied);
  return None;
}

// An open file takes the records at once. A closed one keeps its own copy of the bytes until Open,
// so the caller's array need not live that long; an empty array just drops an earlier binding.
RuntimeError MemoryStorage::BindToArray(std::span<char> array) {
  const std::string_view bytes(array.data(), array.size());
  boundArray_.reset();
  if (table_) return FillFrom(bytes);
  if (!bytes.empty()) boundArray_ = bytes;
  return None;
}

RuntimeError MemoryStorage::FillFrom(std::string_view array) {
  // A file bound to an array is no longer persistent: its image is saved first, and where that
  // fails the file keeps its records, and its image, for a later close.
  if (const RuntimeError error = SaveBeforeEmptying(); Failed(error)) return error;
  table_->Release();  // saved already
  // Only whole records are taken: 25 bytes at a record length of 10 give two records, and the last
  // 5 bytes are ignored. A length of zero would never end the loop; Open turns such a file away.
  for (size_t length = table_->RecordLength(); array.size() >= length;
       array.remove_prefix(length)) {
    std::ranges::copy(array.substr(0, length), table_->Buffer().begin());
    table_->Add();
  }
  // The loop used the record buffer for the incoming records, so the current record is set afresh
  // and the buffer loaded again.
  table_->RestoreCurrent(std::nullopt);
  table_->LoadCurrent();
  return None;
}

// `change` gets the table, and where to note what it stored when anybody wants to know.
template <typename Change>
RuntimeError MemoryStorage::Mirrored(Change change) {
  // This copy keeps the table alive if a listener or trigger closes the file during the change.
  const std::shared_ptr<FileMem> table = table_;
  StoredChange stored;
  const RuntimeError error = change(*table, IsMirrored() ? &stored : nullptr);
  // Mirror runs only after a change that succeeded and noted something. An add notes just `after`;
  // without mirroring the change gets a null pointer, both stay empty and the plain result is
  // returned.
  return !Failed(error) && (stored.before || stored.after) ? Mirror(stored) : error;
}

RuntimeError MemoryStorage::Append(RecordView&) { return Add(kWriteAfterCurrent); }

RuntimeError MemoryStorage::Write(RecordView& view, WriteFlags flags) {
  // The trigger runs program code that may close the file, hence the second look at table_. For a
  // published file it is not run here.
  if (!published_ && File().Def().triggers) {
    Run_File_Trigger(File().Number(), view.Number(), TriggerTime::Before, TriggerOperation::Write);
    if (!table_) return FileNotOpen;
  }
  return Add(flags);
}

RuntimeError MemoryStorage::Add(WriteFlags flags) {
  return Mirrored([&](FileMem& table, StoredChange* stored) {
    // The local copy of published_ keeps the published table alive through the call, even if the
    // file is closed meanwhile. Rewrite and Delete do the same.
    if (const auto published = published_) return published->AddPublish(flags, stored);
    if (const RuntimeError error = table.Add(flags); Failed(error)) return error;
    if (stored != nullptr) stored->after = table.BufferBytes();
    table.Notify(RecordChangeOp::Added);
    return None;
  });
}

RuntimeError MemoryStorage::Rewrite(RecordView&, WriteFlags flags) {
  return Mirrored([&](FileMem& table, StoredChange* stored) {
    if (const auto published = published_) return published->RewritePublish(flags, stored);
    if (const RuntimeError error = table.RewriteCurrent(stored); Failed(error)) return error;
    // kWriteLocally travels on in the notice as keptFromSolver; the rewrite of the table itself
    // does not depend on it.
    Notify_Record_Change({.file = File().Number(),
                          .operation = RecordChangeOp::Rewritten,
                          .keptFromSolver = (flags & kWriteLocally) != 0});
    return None;
  });
}

RuntimeError MemoryStorage::Delete(RecordView&, WriteFlags flags) {
  // Deleting from an empty table is a success and sends no notice.
  if (table_->RecordCount() == 0) return None;
  return Mirrored([&](FileMem& table, StoredChange* stored) {
    if (const auto published = published_) return published->DeletePublish(flags, stored);
    const MemRecord* doomed = table.CurrentRecord();
    // The number is kept and not the pointer, because the notice below runs listeners, and a
    // deleted MemRecord is used again for another record.
    const std::optional<uint32_t> number = doomed ? std::optional(doomed->number) : std::nullopt;
    table.Notify(RecordChangeOp::Deleting);
    // A listener may have moved on to another record.
    if (number && table.SeekRecordNumber(*number)) return table.DeleteCurrent(stored);
    // Reached when no record was current, or when a listener has already removed it. Deleting has
    // been announced by then, so a second notice follows before the failure is returned.
    table.Notify(RecordChangeOp::Added);
    return DeleteRecordFailed;
  });
}

RuntimeError MemoryStorage::Number(const Numbering& numbering, const KeySet* set) {
  // The local pointer holds the table until the column is done; Demarcate and Accumulate follow
  // the same pattern.
  const std::shared_ptr<FileMem> table = table_;
  return table ? Number_Column(*table, numbering, set) : FileNotOpen;
}

RuntimeError MemoryStorage::Demarcate(const Marking& marking, const KeySet* set) {
  const std::shared_ptr<FileMem> table = table_;
  return table ? Demarcate_Column(*table, marking, set) : FileNotOpen;
}

RuntimeError MemoryStorage::Accumulate(const Accumulation& fields, const KeySet* set) {
  const std::shared_ptr<FileMem> table = table_;
  return table ? Accumulate_Column(*table, fields, set) : FileNotOpen;
}

RuntimeError MemoryStorage::SetSource(const std::shared_ptr<CompletionCall>& completion) {
  if (!published_) return TableNotPublished;
  published_->AttachCompletion(completion);
  return None;
}

RuntimeError MemoryStorage::SubscribeByKey(const KeySubscription& subscription) {
  if (!published_) return TableNotPublished;
  // network_ is set whenever published_ is, so the test above covers both.
  return network_->SubscribeByKey(published_->Number(), subscription);
}

}  // namespace kiv
