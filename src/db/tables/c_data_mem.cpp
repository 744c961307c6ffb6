// C_DATA_MEM: starting, stopping, and publishing the program's own changes.
#include "db/tables/c_data_mem.h"

#include <algorithm>

#include "db/file_table.h"
#include "db/triggers.h"
#include "qz/base/text.h"

namespace kiv {

using enum RuntimeError;

namespace {

// Its first and fourth characters are digits.
bool Is_Terminal_Code(TableNode node) {
  // The first character is the low byte and the fourth the high one, so '1AB2' is 0x32424131 and
  // passes. The 0 that sender_ holds when no event is being applied does not.
  return Is_Digit(static_cast<char>(node)) && Is_Digit(static_cast<char>(node >> 24));
}

uint16_t Mark_Of(WriteFlags flags) { return flags & TableEvent::kMarkMask; }

}  // namespace

// The initialisers read the file through records_, which must therefore stay declared before
// noPublish_ and subscribers_. Start works noPublish_ out again, and from then on it can be true
// only on a server.
C_DATA_MEM::C_DATA_MEM(std::shared_ptr<FileMem> records, TableNetwork& network, bool localOnly)
    : records_(std::move(records)),
      network_(network),
      localOnly_(localOnly),
      noPublish_(FileForbidsPublishing()),
      subscribers_(Def().aliasKeys) {}

// Whoever waits for the completion is told that the records will not come.
C_DATA_MEM::~C_DATA_MEM() { AbandonCompletion(); }

// By priority, and within one in the order of declaration.
uint32_t C_DATA_MEM::GetOrderKey() const {
  const auto files = Declared_Files();
  const auto own = std::ranges::find(files, &records_->File(), &std::unique_ptr<RecordFile>::get);
  // The factor leaves each priority a range of its own. With 9 files, the third at priority 2 gets
  // 10 * 2 + 2 + 1 = 23, and the first at priority 3 gets 31, above anything at priority 2.
  return static_cast<uint32_t>((files.size() + 1) * Def().priority + (own - files.begin()) + 1);
}

bool C_DATA_MEM::FileForbidsPublishing() const {
  return records_->File().HasAttribute(StorageDef::kNotPublished);
}

bool C_DATA_MEM::RunTrigger(TriggerTime when, TriggerOperation operation) const {
  return Run_File_Trigger(records_->File().Number(), 1, when, operation);
}

void C_DATA_MEM::NotifyRenumbered(uint32_t oldNumber, uint32_t newNumber) const {
  Notify_Record_Change({.file = records_->File().Number(),
                        .operation = RecordChangeOp::Renumbered,
                        .oldNumber = oldNumber,
                        .newNumber = newNumber});
}

// True only when the whole table has been requested. A second call, a table that does not publish
// and a local one all answer false, so a caller must not wait for records then.
bool C_DATA_MEM::Start() {
  if (std::exchange(started_, true)) return false;
  noPublish_ = network_.IsServer() && FileForbidsPublishing();
  if (noPublish_) return false;
  if (localOnly_) {
    // Only a server shares its nodes' subscriptions upward.
    if (network_.IsServer()) {
      for (const auto& [interest, holders] : shared_)
        SendRequest(TableEventKind::Subscribe, interest);
    }
    return false;
  }
  RequestTable();
  // With this set, KeepsOnlyWhatIsOfInterest is false, and a server holds every record whatever
  // the subscriptions by key.
  if (network_.IsServer()) subscribedAll_ = true;
  return true;
}

void C_DATA_MEM::Stop(bool announce) {
  if (!std::exchange(started_, false)) return;
  if (announce) {
    if (!localOnly_) SendUp(MakeEvent(TableEventKind::Unsubscribe));
    // Has to come before shared_ is cleared below. One request goes out for each key, however many
    // nodes share it.
    for (const auto& [interest, holders] : shared_)
      SendRequest(TableEventKind::Unsubscribe, interest);
  }
  AbandonCompletion();
  subscribers_.Clear();
  subscribedAll_ = false;
  pending_.clear();
  shared_.clear();
  // A persistent table keeps its records when it stops.
  if (records_->IsPersistent()) return;
  // Nothing to save, and so nothing that can fail.
  if (!noPublish_ || (!network_.IsServer() && !announce)) static_cast<void>(records_->DeleteAll());
}

void C_DATA_MEM::AttachCompletion(const std::shared_ptr<CompletionCall>& completion) {
  if (!started_) return;
  // There is room for one completion, so an earlier one is abandoned. A held completion leaves
  // through Release or Abandon, never both.
  AbandonCompletion();
  completion_ = completion;
  if (completion_) completion_->Hold();
}

void C_DATA_MEM::AbandonCompletion() {
  // The member is emptied before the call, so that code run by Abandon finds no completion to end
  // a second time.
  if (const auto completion = std::exchange(completion_, nullptr)) completion->Abandon();
}

void C_DATA_MEM::ReleaseCompletion() {
  synchronising_ = false;
  if (const auto completion = std::exchange(completion_, nullptr)) completion->Release();
}

TableEvent C_DATA_MEM::MakeEvent(TableEventKind kind, std::string data) const {
  return {.kind = kind, .table = Number(), .data = std::move(data)};
}

TableEvent C_DATA_MEM::RecordEvent(TableEventKind kind, const MemRecord& record,
                                   uint16_t flags) const {
  // The bytes are copied, so the event stays valid when a trigger later changes or deletes the
  // record.
  return {kind, Number(), 0, flags, record.number, record.id, std::string(record.Bytes())};
}

void C_DATA_MEM::SendUp(const TableEvent& event) const { network_.SendUp(event, Def().priority); }

// Masters get only the part of a record that its CRC covers.
void C_DATA_MEM::SendUpAndLog(const TableEvent& event) const {
  TableEvent covered = event.CutTo(records_->CrcLength());
  // The data has been cut, so the event must no longer claim to carry the whole record.
  covered.flags &= TableEvent::kMarkMask;
  Send_Remote_Log_Event(covered, 'S', 0);
  SendUp(covered);
}

void C_DATA_MEM::SendTo(TableNode node, const TableEvent& event) const {
  network_.SendToLocals({&node, 1}, event, Def().priority);
}

TableNodes C_DATA_MEM::Interested(std::string_view record, std::string_view before) const {
  TableNodes nodes = subscribers_.CollectRecordSubscribers(record);
  // Nodes wanting the new values come first, then those that wanted only the old. With A and B
  // before and B and C now, the result is B, C, A, and a cut at the limit falls on the old ones
  // first.
  if (!before.empty()) {
    for (const TableNode node : subscribers_.CollectRecordSubscribers(before)) {
      if (std::ranges::find(nodes, node) == nodes.end()) nodes.push_back(node);
    }
    nodes.resize(std::min(nodes.size(), Subscribers::kMostCollected));
  }
  // The program has the record already, so its own subscription leads to no message.
  std::erase(nodes, kOwnSubscriber);
  return nodes;
}

// A terminal also hears of what the program does in answer to its event, subscribed or not.
void C_DATA_MEM::SendToSubscribers(const TableEvent& event, std::string_view record,
                                   std::string_view before) const {
  if (!network_.HasLocalNodes()) return;
  TableNodes nodes = Interested(record, before);
  if (Is_Terminal_Code(sender_) && !network_.IsMaster(sender_) &&
      std::ranges::find(nodes, sender_) == nodes.end()) {
    nodes.push_back(sender_);
  }
  if (!nodes.empty()) network_.SendToLocals(nodes, event, Def().priority);
}

void C_DATA_MEM::ForwardToSubscribers(const TableEvent& event, std::string_view record,
                                      TableNode sender, std::string_view before) const {
  TableNodes nodes = Interested(record, before);
  // The sender made the change or passed it on, and must not get it back.
  std::erase(nodes, sender);
  if (!nodes.empty()) network_.SendToLocals(nodes, event, Def().priority);
}

// A trigger or a listener may move to another record, so the one in hand is found again by number.
RuntimeError C_DATA_MEM::AddPublish(WriteFlags flags, StoredChange* stored) {
  constexpr auto kOperation = TriggerOperation::Write;
  const bool publishes = (flags & kWriteLocally) == 0;
  // Refused before the table changes: a record told not written must not be there.
  if (publishes && !network_.IsActive()) return WriteRecordFailed;
  RunTrigger(TriggerTime::AtStart, kOperation);
  // The trigger may have closed the file.
  if (!records_->FileIsOpen() || Failed(records_->Add(flags))) return WriteRecordFailed;
  // The number is what identifies the record from here on; a pointer would not survive a trigger
  // that deletes it.
  const uint32_t number = records_->CurrentRecord()->number;
  if (RunTrigger(TriggerTime::Before, kOperation)) records_->RewriteCurrent();
  const MemRecord* record = records_->RecordByNumber(number);
  if (record == nullptr) return WriteRecordFailed;
  // Taken after the trigger, so that it shows the record as finally stored.
  if (stored != nullptr) stored->after = record->Bytes();

  if (!publishes) {
    // From now on ApplyInsert may replace a record with a known key, and changes to unknown
    // numbers are ignored without a report.
    acceptsKnownKeys_ = true;
  } else {
    const TableEvent event =
        RecordEvent(TableEventKind::Insert, *record, Mark_Of(flags) | TableEvent::kWholeRecord);
    // A node that is not a server sends its masters the whole record. A server sends the covered
    // part and logs it, unless asked to write upwards.
    const bool whole = !network_.IsServer() || (flags & kWriteUpwards) != 0;
    if (!noPublish_) whole ? SendUp(event) : SendUpAndLog(event);
    SendToSubscribers(event, event.data);
  }
  records_->Notify(RecordChangeOp::Added);
  RunTrigger(TriggerTime::After, kOperation);
  RunTrigger(TriggerTime::AtEnd, kOperation);
  return None;
}

RuntimeError C_DATA_MEM::RewritePublish(WriteFlags flags, StoredChange* stored) {
  constexpr auto kOperation = TriggerOperation::Rewrite;
  if (records_->CurrentRecord() == nullptr) return WriteRecordFailed;
  // A local rewrite runs no triggers here and sends no event.
  if ((flags & kWriteLocally) != 0) {
    records_->RewriteCurrent(stored);
    Notify_Record_Change({.file = records_->File().Number(),
                          .operation = RecordChangeOp::Rewritten,
                          .keptFromSolver = true});
    return None;
  }

  RunTrigger(TriggerTime::AtStart, kOperation);
  RunTrigger(TriggerTime::Before, kOperation);
  // Those who held it for its former values hear that it has left them.
  const std::string before(records_->CurrentRecord() ? records_->CurrentRecord()->Bytes() : "");
  if (Failed(records_->RewriteCurrent(stored))) return WriteRecordFailed;
  // Built from the record after the write, so it includes what the triggers changed in the buffer.
  const TableEvent event = RecordEvent(TableEventKind::Update, *records_->CurrentRecord(),
                                       Mark_Of(flags) | TableEvent::kWholeRecord);
  // Without kWriteUpwards the covered part goes up and is logged. With it the whole record goes up
  // unlogged, and from a server nothing does.
  if ((flags & kWriteUpwards) == 0) {
    if (!noPublish_) SendUpAndLog(event);
  } else if (!network_.IsServer()) {
    SendUp(event);
  }
  SendToSubscribers(event, event.data, before);
  records_->Notify(RecordChangeOp::Rewritten);
  RunTrigger(TriggerTime::After, kOperation);
  RunTrigger(TriggerTime::AtEnd, kOperation);
  return None;
}

RuntimeError C_DATA_MEM::DeletePublish(WriteFlags flags, StoredChange* stored) {
  constexpr auto kOperation = TriggerOperation::Delete;
  if (records_->CurrentRecord() == nullptr) return DeleteRecordFailed;
  const uint32_t number = records_->CurrentRecord()->number;
  RunTrigger(TriggerTime::AtStart, kOperation);
  // The trigger may have moved away or deleted the record; the same holds after the listeners and
  // the next trigger.
  if (!records_->SeekRecordNumber(number)) return DeleteRecordFailed;
  records_->LoadCurrent();
  records_->Notify(RecordChangeOp::Deleting);
  RunTrigger(TriggerTime::Before, kOperation);
  if (!records_->SeekRecordNumber(number)) return DeleteRecordFailed;

  const MemRecord& record = *records_->CurrentRecord();
  // Built and sent before the record is deleted, because its values select the subscribers. The
  // event itself carries only the number and id, no data.
  const TableEvent event = RecordEvent(TableEventKind::Delete, record, Mark_Of(flags)).CutTo(0);
  // A plain delete goes to masters and subscribers, an upward one only to the masters and not from
  // a server, and a local one to nobody.
  if ((flags & (kWriteLocally | kWriteUpwards)) == 0) {
    if (!noPublish_) SendUpAndLog(event);
    SendToSubscribers(event, record.Bytes());
  } else if ((flags & kWriteLocally) == 0 && !network_.IsServer()) {
    SendUp(event);
  }
  // The reference taken above must not be used after this.
  records_->DeleteCurrent(stored);
  RunTrigger(TriggerTime::AtEnd, kOperation);
  return None;
}

}  // namespace kiv
