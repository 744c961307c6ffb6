// C_DATA_MEM: checking received events, and applying the changes that they carry.
#include <algorithm>

#include "db/tables/c_data_mem.h"
#include "qz/base/language.h"
#include "qz/base/log_hooks.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"

namespace kiv {

using enum RuntimeError;

namespace {

constexpr int kTableEventCode = 888;
// Caps each of the two records in a retransmission message before it is turned into printable
// text.
constexpr size_t kLongestShownRecord = 480;

void Add_Message(std::string_view text) {
  // The hook is optional. Without it the text goes nowhere from here: Report has logged its own by
  // then, but a retransmission message has no other outlet in this code.
  if (Log_Hooks().addMessageLine) Log_Hooks().addMessageLine(text, 0);
}

void Report(const TableEvent& event, std::string_view problem) {
  // The id is shown twice, its bytes as characters and its low half as the crc.
  std::string text = fmt::format("Table {}, {}, {} idx={}xx crc={}xx", event.table, problem,
                                 Record_Code_Chars(ByteWriter().U64(event.id).View()), event.number,
                                 Low_Half(event.id));
  if (event.kind != TableEventKind::Delete) text += " :" + Copy_Printable(event.data);
  Log_Error_Value(text, 0);
  Add_Message(text);
}

void Report_Retransmission(std::string_view held, std::string_view received) {
  const auto shown = [](std::string_view record) {
    return Copy_Printable(record.substr(0, kLongestShownRecord));
  };
  const std::string label = Localized(
      {"Error de retransmisi¢n : ", "Retransmission error : ", "Erro de retransmissão : "});
  Add_Message(Squeeze_Blanks(label + shown(held) + ' ' + shown(received)));
}

bool Carries_Whole_Record(const TableEvent& event) {
  return (event.flags & TableEvent::kWholeRecord) != 0;
}

}  // namespace

// Traces, checks and then applies one event. The trace comes before the check, so that a malformed
// event can be seen in full as well.
RuntimeError C_DATA_MEM::OnEvent(const TableEvent& event, TableNode sender) {
  TraceEvent(event);
  if (!IsWellFormed(event)) {
    Trace("Table {}, malformed event dropped, op {} length {}", Number(),
          static_cast<int>(event.kind), event.data.size());
    return WriteRecordFailed;
  }
  // Applying an event runs triggers, and these can bring in another event before this one is done.
  // The outer sender is therefore put back, not cleared. SendToSubscribers reads sender_ to answer
  // the terminal whose event is in hand.
  const TableNode outer = std::exchange(sender_, sender);
  const RuntimeError result = Dispatch(event, sender);
  sender_ = outer;
  return result;
}

// Checks only that the data is long enough for what the kind and count promise, since the appliers
// rely on it. A Wanted event with count 3 needs at least 3 * 4 = 12 bytes; more is accepted.
bool C_DATA_MEM::IsWellFormed(const TableEvent& event) const {
  using enum TableEventKind;
  switch (event.kind) {
    case Insert:
    case Copy:
    // The covered part is the least that a record may bring. Anything beyond it is optional, and
    // the appliers cut with substr, which takes no more than has arrived.
    case Update: return event.data.size() >= records_->CrcLength();
    case Ids:
    case LastIds: return event.data.size() >= event.count * (sizeof(uint32_t) + sizeof(RecordId));
    case Wanted:
    case LastWanted: return event.data.size() >= event.count * sizeof(uint32_t);
    case Subscribe:
    case Unsubscribe:
      return SubscriptionRequest::IsForWholeTable(event.data) ||
             SubscriptionRequest::From(event.data);
    default: return true;
  }
}

void C_DATA_MEM::TraceEvent(const TableEvent& event) const {
  // Either switch is enough: the table's own, set by a Control event, or the log's detail flag for
  // messages.
  if (!logsEvents_ && !Log_Wants(LogDetailFlags::Messages)) return;
  const ForcedLogSection section;
  Log_Begin_Line(fmt::format("file {} code {} op-n-f {}-{}-{} idx {} env {} crc32 {} data {}",
                             records_->File().Name(), event.table, static_cast<char>(event.kind),
                             event.count, event.flags, event.number, Low_Half(event.id),
                             High_Half(event.id), Copy_Printable(event.data)));
}

RuntimeError C_DATA_MEM::Dispatch(const TableEvent& event, TableNode sender) {
  using Kind = TableEventKind;
  switch (event.kind) {
    case Kind::Insert:
      // An insert that nobody here wants is not stored, but still has to reach the masters if it
      // came from below.
      if (!IsNotOfInterest(event.data)) return ApplyInsert(event, sender);
      if (started_) PassUp(event, sender);
      return None;
    // A copy of no interest ends here. Unlike an insert it is not passed up, as copies are
    // accepted from masters only.
    case Kind::Copy: return IsNotOfInterest(event.data) ? None : ApplyCopy(event, sender);
    case Kind::Update: return ApplyUpdate(event, sender);
    case Kind::Delete: return ApplyDelete(event, sender);
    case Kind::Subscribe: return OnSubscribe(event, sender);
    case Kind::Unsubscribe: return OnUnsubscribe(event, sender);
    case Kind::Ids:
    case Kind::LastIds: return ApplyIdBatch(event, sender);
    case Kind::Wanted:
    case Kind::LastWanted: SendRequested(event, sender); break;
    case Kind::SyncQuery:
      TakeOpening(sender);
      AddTableSubscriber(sender);
      CompareTable(event, sender);
      break;
    case Kind::RequestAll:
      SendAllRecords(sender);
      AddTableSubscriber(sender);
      break;
    // Ends the copying of the table: the waiting completion is released, and a change to an
    // unknown number may count as an error again.
    case Kind::End: ReleaseCompletion(); break;
    case Kind::Control: ApplyControl(event); break;
    default: break;
  }
  return None;
}

// False for every record of a table that holds all of its own. Otherwise one subscriber is enough,
// and the program's own subscription counts here, although Interested leaves it out when sending.
bool C_DATA_MEM::IsNotOfInterest(std::string_view record) const {
  return KeepsOnlyWhatIsOfInterest() && subscribers_.CollectRecordSubscribers(record).empty();
}

void C_DATA_MEM::ApplyControl(const TableEvent& event) {
  // The command is a letter in the low byte of flags: 76, which is 'L', turns this table's tracing
  // on, and 68, 'D', turns it off.
  switch (static_cast<char>(event.flags)) {
    case 'D': logsEvents_ = false; break;
    case 'L': logsEvents_ = true; break;
    case 'P': records_->LogContent(); break;
    default: break;
  }
}

void C_DATA_MEM::LogReceived(const TableEvent& event) const {
  // Nothing received is logged remotely while a completion is attached, so the records that fill a
  // starting table stay out of that log.
  if (!noPublish_ && !completion_) Send_Remote_Log_Event(event, 'R', kTableEventCode);
}

// A local node's change to a record that is not held here still travels on towards the masters.
void C_DATA_MEM::PassUp(const TableEvent& event, TableNode sender) const {
  if (!network_.IsMaster(sender) && !noPublish_) SendUp(event.CutTo(records_->CrcLength()));
}

RuntimeError C_DATA_MEM::ApplyInsert(const TableEvent& event, TableNode sender,
                                     TableEventKind passedOnAs) {
  constexpr auto kOperation = TriggerOperation::Write;
  if (!started_) return None;
  // Sent before the insert is tried, so the masters hear of it even if it is refused here. An
  // update that arrives as a new record goes up as the update it was.
  if (!network_.IsMaster(sender) && !noPublish_) {
    TableEvent up = event.CutTo(records_->CrcLength());
    up.kind = passedOnAs;
    SendUp(up);
  }
  RunTrigger(TriggerTime::AtStart, kOperation);
  // The trigger runs program code, which may have closed the file.
  if (!records_->FileIsOpen()) return WriteRecordFailed;
  const std::optional<SavedCurrent> saved = records_->CopyCurrent();

  // Without the flag only the covered part is taken, even if more bytes came.
  const size_t stated =
      Carries_Whole_Record(event) ? records_->RecordLength() : records_->CrcLength();
  records_->File().View(1)->Assign(std::string_view(event.data).substr(0, stated));
  records_->SetNextId(event.id);
  const bool isNew = !Failed(records_->Add(kWriteAfterCurrent, event.number));
  const MemRecord* numberHolder = records_->RecordByNumber(event.number);
  // A known key is accepted only in a table with local additions, and only if the event's number
  // is free or already belongs to that same record. With the key held at 12 and the event numbered
  // 7, a different record at 7 refuses it. DuplicateAsCurrent has to run before the comparison,
  // which looks at the record it makes current.
  const bool replaces = !isNew && acceptsKnownKeys_ && records_->DuplicateAsCurrent() &&
                        (numberHolder == nullptr || numberHolder == records_->CurrentRecord());
  if (!isNew && !replaces) {
    // The refused add must not leave its id behind for the next write.
    records_->SetNextId(0);
    Report(event, "(insert) not new");
    records_->RestoreCurrent(saved);
    return WriteRecordFailed;
  }

  std::optional<SavedCurrent> returnTo = saved;
  uint32_t number = records_->CurrentRecord()->number;
  if (replaces) {
    records_->RewriteCurrent();
    records_->SetNextId(0);
    // The record takes the event's number, unless that is 0. Held at 12 and received as 7, former
    // is 12 and number 7; a saved position at 12 is moved to 7, or restoring it would look for a
    // number no longer in use.
    const uint32_t former = std::exchange(number, event.number != 0 ? event.number : number);
    if (returnTo && returnTo->number == former) returnTo->number = number;
    records_->RenumberCurrent(number);
    NotifyRenumbered(former, number);
  }
  network_.SetOpMarks(event.flags);
  if (RunTrigger(TriggerTime::Before, kOperation)) records_->RewriteCurrent();
  // The trigger may have moved to another record or deleted this one.
  if (!records_->SeekRecordNumber(number)) {
    Report(event, "(insert) not completed");
    return WriteRecordFailed;
  }

  TableEvent applied = event;
  applied.kind = passedOnAs;
  // Subscribers get the record as stored, with whatever the trigger made of it, not as it was
  // received.
  applied.data = records_->CurrentRecord()->Bytes();
  applied.id = records_->IsPersistent() ? records_->CurrentRecord()->id : event.id;
  ForwardToSubscribers(applied, applied.data, sender);
  LogReceived(applied);
  records_->Notify(RecordChangeOp::Added);
  RunTrigger(TriggerTime::After, kOperation);
  if (returnTo) records_->RestoreCurrent(returnTo, number);
  RunTrigger(TriggerTime::AtEnd, kOperation);
  return None;
}

RuntimeError C_DATA_MEM::ApplyUpdate(const TableEvent& event, TableNode sender) {
  constexpr auto kOperation = TriggerOperation::Rewrite;
  const MemRecord* record = records_->RecordByNumber(event.number);
  if (record == nullptr && KeepsOnlyWhatIsOfInterest()) {
    // One that was of no interest, or that now is: it arrives as a new record, from a master or
    // from a node below that moved it into the values held here. It goes on, upwards and to the
    // nodes here, as the change that it is, since another node may hold it as its own.
    TableEvent insert = event;
    insert.kind = TableEventKind::Insert;
    if (!network_.IsMaster(sender)) {
      if (Carries_Whole_Record(event)) return None;
      // ApplyInsert sends the change up itself, so PassUp below is only for a change that is not
      // stored here. Doing both would send it twice.
      if (started_ && !IsNotOfInterest(event.data))
        return ApplyInsert(insert, sender, TableEventKind::Update);
      PassUp(event, sender);
      return None;
    }
    if (IsNotOfInterest(event.data)) return None;
    return ApplyInsert(insert, sender, TableEventKind::Update);
  }
  if (record == nullptr) {
    // While the table is being copied, or after a local addition, its numbers need not match the
    // sender's, so an unknown one is no error.
    if (ToleratesMissingRecords()) return None;
    Report(event, "(update) idx not found");
    return DeleteRecordFailed;
  }

  // A copy, because the record is overwritten below, while its former values still decide who is
  // told and whether the record stays here.
  const std::string before(record->Bytes());
  // What follows the covered part is a server's own, and no master overwrites it.
  const bool fromMaster = network_.IsMaster(sender);
  // With a record of 200 bytes of which 150 are covered, a server takes 150 from a master and up
  // to 200 from a node below.
  const size_t stated =
      fromMaster && network_.IsServer() ? records_->CrcLength() : records_->RecordLength();
  const std::string_view received = std::string_view(event.data).substr(0, stated);
  TableEvent applied = event;
  if (!fromMaster) {
    if (!Carries_Whole_Record(event) && !noPublish_) SendUp(event.CutTo(records_->CrcLength()));
    // Completes a short record from the one held: 150 bytes received get bytes 150 to 199
    // appended, so that subscribers see a full record. Changes from below are forwarded now,
    // before the triggers; a master's are forwarded after the write.
    applied.data = std::string(received).append(record->Bytes().substr(received.size()));
    ForwardToSubscribers(applied, applied.data, sender, before);
  }

  const std::optional<SavedCurrent> saved = records_->CopyCurrent();
  records_->SeekRecordNumber(event.number);
  records_->LoadCurrent();
  network_.SetOpMarks(event.flags);
  RunTrigger(TriggerTime::AtStart, kOperation);
  // Each trigger may move to another record or delete this one, hence the search by number after
  // both of them.
  if (records_->SeekRecordNumber(event.number)) {
    // Overwrites only the start of the loaded buffer; what was not received keeps its held value.
    std::ranges::copy(received, records_->Buffer().begin());
    RunTrigger(TriggerTime::Before, kOperation);
  }
  if (!records_->SeekRecordNumber(event.number)) {
    records_->RestoreCurrent(saved);
    Report(event, "(update) not completed");
    return WriteRecordFailed;
  }
  // The id is set for this one write and cleared straight after it, so that later writes do not
  // take it.
  records_->SetNextId(event.id);
  records_->RewriteCurrent();
  records_->SetNextId(0);

  applied.data = records_->BufferBytes();
  if (fromMaster) ForwardToSubscribers(applied, applied.data, sender, before);
  LogReceived(applied);
  records_->Notify(RecordChangeOp::Rewritten);
  RunTrigger(TriggerTime::After, kOperation);
  // A record that has left the values subscribed to is no longer kept up to date here, whether the
  // change came from above or from a node below, which keeps its own.
  if (!IsNotOfInterest(before) && IsNotOfInterest(applied.data)) DropCopy(event.number);
  if (saved) records_->RestoreCurrent(saved, event.number);
  RunTrigger(TriggerTime::AtEnd, kOperation);
  return None;
}

RuntimeError C_DATA_MEM::ApplyDelete(const TableEvent& event, TableNode sender) {
  constexpr auto kOperation = TriggerOperation::Delete;
  const MemRecord* record = records_->RecordByNumber(event.number);
  if (record == nullptr) {
    // A delete with this mark may name a record that is not here without being reported.
    const bool optional = (event.flags & TableEvent::kMarkMask) == TableEvent::kOptionalMark;
    if (KeepsOnlyWhatIsOfInterest() && !Carries_Whole_Record(event)) PassUp(event, sender);
    if (optional || ToleratesMissingRecords() || KeepsOnlyWhatIsOfInterest()) return None;
    Report(event, "(delete) idx not found");
    return DeleteRecordFailed;
  }

  TableEvent applied = event.CutTo(0);
  if (network_.IsMaster(sender)) {
    // Sent while the record still exists, since its values decide who is interested. A delete from
    // below is broadcast to the local nodes whatever their interest.
    SendToSubscribers(applied, record->Bytes());
  } else {
    if (!Carries_Whole_Record(event) && !noPublish_) SendUp(applied);
    if (network_.HasLocalNodes()) network_.BroadcastToLocals(applied, Def().priority, sender);
  }
  // The event sent above had no data. The covered part is added for the remote log, and copied now
  // because the record may be gone after the triggers.
  applied.data = record->Bytes().substr(0, records_->CrcLength());

  network_.SetOpMarks(event.flags);
  const std::optional<SavedCurrent> saved = records_->CopyCurrent();
  RunTrigger(TriggerTime::AtStart, kOperation);
  // The triggers and the listeners can each move or delete the record, so it is looked up again
  // before every step, and a step is skipped once it is gone. The answer is still None.
  if (records_->SeekRecordNumber(event.number)) {
    records_->LoadCurrent();
    RunTrigger(TriggerTime::Before, kOperation);
    LogReceived(applied);
  }
  if (records_->SeekRecordNumber(event.number)) records_->Notify(RecordChangeOp::Deleting);
  if (records_->SeekRecordNumber(event.number)) records_->DeleteCurrent();
  records_->RestoreCurrent(saved);
  RunTrigger(TriggerTime::AtEnd, kOperation);
  return None;
}

RuntimeError C_DATA_MEM::ApplyCopy(const TableEvent& event, TableNode sender) {
  if (!started_) return None;
  // Copies flow downwards only.
  if (!network_.IsMaster(sender)) return WriteRecordFailed;

  const MemRecord* held = records_->RecordByNumber(event.number);
  if (held == nullptr) {
    TableEvent insert = event;
    insert.kind = TableEventKind::Insert;
    // The former value is put back, not false, so that a copy applied within another does not end
    // the outer one's state.
    const bool outer = std::exchange(applyingCopy_, true);
    const RuntimeError error = ApplyInsert(insert, sender);
    applyingCopy_ = outer;
    return error;
  }

  const TableEvent covered = event.CutTo(records_->CrcLength());
  // Only the covered part is compared, so a difference after it does not count. A repeated copy
  // that matches changes nothing and is not reported.
  if (held->Bytes().starts_with(covered.data)) return None;
  Report_Retransmission(held->Bytes(), event.data);
  const std::optional<SavedCurrent> saved = records_->CopyCurrent();
  records_->SetNextId(event.id);
  // A differing copy wins over the record held under its number. Unlike an update, it is written
  // without calling the file's triggers.
  records_->RewriteByNumber(event.number, covered.data);
  records_->SetNextId(0);
  if (network_.HasLocalNodes()) network_.BroadcastToLocals(covered, Def().priority, 0);
  LogReceived(covered);
  records_->Notify(RecordChangeOp::Emptied);
  if (saved) records_->RestoreCurrent(saved, event.number);
  return None;
}

}  // namespace kiv
