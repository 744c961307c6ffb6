// C_DATA_MEM: the subscriptions of other nodes and of the program, and passing them upwards.
#include <algorithm>

#include "db/tables/c_data_mem.h"
#include "qz/base/crc32.h"
#include "qz/base/trace_log.h"

namespace kiv {

using enum RuntimeError;

namespace {

constexpr size_t kWholeTableRequestSize = 32;

RuntimeError Refuse_Unknown_Key(std::string_view request, uint16_t key) {
  Trace(LogDetailFlags::Tables, "mess_process {} POR CLAVE: {} No esta definida ", request, key);
  return WriteRecordFailed;
}

}  // namespace

void C_DATA_MEM::SubscribeToWholeTable() const {
  SendUp(MakeEvent(TableEventKind::Subscribe, std::string(kWholeTableRequestSize, '\0')));
}

void C_DATA_MEM::SendRequest(TableEventKind kind, const KeyInterest& interest) const {
  const uint32_t keyNameCrc = Crc32_Text(subscribers_.FindSubscriptionKey(interest.key)->name);
  SendUp(MakeEvent(kind, SubscriptionRequest{interest, network_.OwnCode(), keyNameCrc}.Bytes()));
}

// Makes equal interests compare equal. False when the key is not an alias key.
bool C_DATA_MEM::Normalise(KeyInterest& interest) const {
  const KeyDef* key = subscribers_.FindSubscriptionKey(interest.key);
  if (key == nullptr) return false;
  interest.tag.resize(KeyInterest::kTagSize);
  interest.value.resize(std::min<size_t>(interest.value.size(), key->length));
  return true;
}

void C_DATA_MEM::AddTableSubscriber(TableNode node) {
  if (!std::exchange(subscribedAll_, true) && !noPublish_) SubscribeToWholeTable();
  subscribers_.AddTableSubscriber(node);
}

RuntimeError C_DATA_MEM::OnSubscribe(const TableEvent& event, TableNode sender) {
  if (SubscriptionRequest::IsForWholeTable(event.data)) {
    TakeOpening(sender);
    AddTableSubscriber(sender);
    SendAllRecords(sender);
    return None;
  }
  const KeyInterest interest = SubscriptionRequest::From(event.data)->interest;
  if (subscribers_.FindSubscriptionKey(interest.key) == nullptr)
    return Refuse_Unknown_Key("SUSCRIBIRSE", interest.key);
  TakeOpening(sender);
  Subscribe(interest, sender, 0);
  for (const MemRecord* record :
       records_->FindSubscriptionIndex(interest.key)->EqualRange(interest.value)) {
    SendCopy(sender, *record);
  }
  return None;
}

RuntimeError C_DATA_MEM::OnUnsubscribe(const TableEvent& event, TableNode sender) {
  if (SubscriptionRequest::IsForWholeTable(event.data)) {
    subscribers_.RemoveTableSubscriber(sender);
  } else {
    const KeyInterest interest = SubscriptionRequest::From(event.data)->interest;
    if (subscribers_.FindSubscriptionKey(interest.key) == nullptr)
      return Refuse_Unknown_Key("DEJAR SUSCRIBIRSE", interest.key);
    UnSubscribe(interest, sender);
    subscribers_.RemoveKeySubscriber(interest.key, interest.value, sender);
  }
  ReleaseOpening(sender);
  return None;
}

bool C_DATA_MEM::Subscribe(KeyInterest interest, TableNode node, uint16_t publishFlags) {
  Trace(LogDetailFlags::Tables, "Subscribe {} Flag PU: {}", Number(), publishFlags);
  const KeyDef* key = Def().Key(interest.key);
  if (key == nullptr || !records_->AddSubscriptionIndex(*key) || !Normalise(interest)) return false;
  subscribers_.AddKeySubscriber(interest.key, interest.value, node);
  if (publishFlags != 0) publishFlags_ = publishFlags;

  noPublish_ = network_.IsServer() && FileForbidsPublishing();
  const bool isNewToNode = pending_[node].insert(interest).second;
  if (!network_.IsServer()) {
    // A terminal takes the whole table and keeps what is of interest.
    if (!localOnly_) RequestTable();
  } else if (isNewToNode && !noPublish_ && ++shared_[interest] == 1) {
    if (!subscribedAll_ || interest.kind != 0) SendRequest(TableEventKind::Subscribe, interest);
  }
  return true;
}

void C_DATA_MEM::UnSubscribe(KeyInterest interest, TableNode node) {
  Trace(LogDetailFlags::Tables, "UnSubscribe {}", Number());
  noPublish_ = network_.IsServer() && FileForbidsPublishing();
  if (!noPublish_ && Normalise(interest) && Withdraw(interest, node))
    Delete_Recs_Subscribe(interest);
}

// True when that was the last holder of a subscription at the masters, who have now been told.
bool C_DATA_MEM::Withdraw(const KeyInterest& interest, TableNode node) {
  const auto held = pending_.find(node);
  if (held == pending_.end() || held->second.erase(interest) == 0) return false;
  const bool heldUnderOtherTag = std::ranges::any_of(held->second, [&](const KeyInterest& other) {
    return other.key == interest.key && other.value == interest.value;
  });
  if (!heldUnderOtherTag) subscribers_.RemoveKeySubscriber(interest.key, interest.value, node);

  const auto shared = shared_.find(interest);
  if (shared == shared_.end() || --shared->second > 0) return false;
  shared_.erase(shared);
  SendRequest(TableEventKind::Unsubscribe, interest);
  return true;
}

// Drops the records that were held only for this interest. Those of a table that keeps everything
// are its own, or come again from its masters.
void C_DATA_MEM::Delete_Recs_Subscribe(const KeyInterest& interest) {
  const MemIndex* index = records_->FindSubscriptionIndex(interest.key);
  if (index == nullptr || !KeepsOnlyWhatIsOfInterest() ||
      subscribers_.HasKeySubscriber(interest.key, interest.value)) {
    return;
  }
  std::vector<uint32_t> unwanted;
  for (const MemRecord* record : index->EqualRange(interest.value)) {
    if (!subscribers_.WantedByOtherKey(interest.key, record->Bytes()))
      unwanted.push_back(record->number);
  }

  const std::optional<SavedCurrent> saved = records_->CopyCurrent();
  for (const uint32_t number : unwanted) DropCopy(number);
  records_->RestoreCurrent(saved);
}

void C_DATA_MEM::DropCopy(uint32_t number) {
  if (!records_->SeekRecordNumber(number)) return;
  records_->LoadCurrent();
  Trace(LogDetailFlags::Tables, "Delete_Recs_Subscribe {}",
        Copy_Printable(records_->BufferBytes()));
  records_->Notify(RecordChangeOp::Deleting);
  if (records_->SeekRecordNumber(number)) records_->DeleteCurrent();
}

void C_DATA_MEM::DropNodeSubscriptions(TableNode node) {
  subscribers_.RemoveTableSubscriber(node);
  // As an unsubscribe would: what was held for this node alone goes with it.
  for (const KeyInterest& interest : std::set(pending_[node])) {
    Withdraw(interest, node);
    Delete_Recs_Subscribe(interest);
  }
  pending_.erase(node);
  while (openings_.contains(node)) ReleaseOpening(node);
}

void C_DATA_MEM::TakeOpening(TableNode node) {
  RecordFile& file = records_->File();
  file.SetOpenCount(file.OpenCount() + 1);
  ++openings_[node];
}

void C_DATA_MEM::ReleaseOpening(TableNode node) {
  const auto held = openings_.find(node);
  if (held == openings_.end()) return;
  if (--held->second == 0) openings_.erase(held);
  RecordFile& file = records_->File();
  if (!file.IsOpen()) return;
  file.SetOpenCount(std::max(file.OpenCount() - 1, 0));
  if (file.OpenCount() == 0) file.Close();
}

}  // namespace kiv
