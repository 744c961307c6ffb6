// C_DATA_MEM: copying a whole table, or bringing a persistent one into step with its master.
#include <algorithm>

#include "db/tables/c_data_mem.h"

namespace kiv {
namespace {

using Kind = TableEventKind;

constexpr size_t kIdsPerEvent = 160;
constexpr size_t kIdEntrySize = sizeof(uint32_t) + sizeof(RecordId);
constexpr size_t kNumbersPerEvent = 320;

struct Batching {
  size_t entrySize;
  size_t entriesPerEvent;
  Kind full;
  Kind last;
};

constexpr Batching kIdBatches{kIdEntrySize, kIdsPerEvent, Kind::Ids, Kind::LastIds};
constexpr Batching kWantedBatches{sizeof(uint32_t), kNumbersPerEvent, Kind::Wanted,
                                  Kind::LastWanted};

// Full events, then a last one with the rest, which may be nothing.
template <typename Send>
void Send_In_Batches(uint16_t table, std::string_view entries, const Batching& batching,
                     Send send) {
  for (bool last = false; !last;) {
    const std::string_view batch = entries.substr(0, batching.entrySize * batching.entriesPerEvent);
    const size_t count = batch.size() / batching.entrySize;
    entries.remove_prefix(batch.size());
    last = count < batching.entriesPerEvent;
    send(TableEvent{.kind = last ? batching.last : batching.full,
                    .table = table,
                    .count = static_cast<uint16_t>(count),
                    .data = std::string(batch)});
  }
}

}  // namespace

void C_DATA_MEM::RequestTable() {
  if (applyingCopy_ || noPublish_) return;
  if (!records_->IsPersistent()) return SubscribeToWholeTable();
  if (records_->RecordCount() == 0) return SendUp(MakeEvent(Kind::RequestAll));

  TableEvent query = MakeEvent(Kind::SyncQuery, ByteWriter().U32(0).Take());
  query.count = static_cast<uint16_t>(records_->RecordCount());
  query.id = records_->TableChecksum();
  synchronising_ = true;
  missing_.clear();
  records_->ClearMarks();
  SendUp(query);
}

void C_DATA_MEM::SendCopy(TableNode node, const MemRecord& record) const {
  SendTo(node, RecordEvent(Kind::Copy, record, TableEvent::kWholeRecord));
}

void C_DATA_MEM::SendAllRecords(TableNode node) const {
  if (!network_.IsServer() || network_.IsMaster(node)) return;
  for (const MemRecord* record : records_->Index(1)->PrefixRange({})) SendCopy(node, *record);
  TableEvent end = MakeEvent(Kind::End);
  end.count = static_cast<uint16_t>(records_->RecordCount());
  SendTo(node, end);
}

void C_DATA_MEM::CompareTable(const TableEvent& query, TableNode sender) const {
  if (!network_.IsServer() || network_.IsMaster(sender)) return;
  if (query.count == static_cast<uint16_t>(records_->RecordCount()) &&
      query.id == records_->TableChecksum()) {
    return SendTo(sender, MakeEvent(Kind::End));
  }
  ByteWriter entries;
  for (const MemRecord* record : records_->Index(1)->PrefixRange({}))
    entries.U32(record->number).U64(record->id);
  Send_In_Batches(Number(), entries.View(), kIdBatches,
                  [&](const TableEvent& event) { SendTo(sender, event); });
}

RuntimeError C_DATA_MEM::ApplyIdBatch(const TableEvent& event, TableNode sender) {
  if (!network_.IsMaster(sender)) return RuntimeError::WriteRecordFailed;
  ByteReader entries(event.data);
  for (int left = event.count; left > 0; --left) {
    const uint32_t number = entries.U32();
    MemRecord* record = records_->RecordById(entries.U64());
    if (record == nullptr) {
      missing_.push_back(number);
      continue;
    }
    record->marked = true;
    if (const uint32_t former = record->number; former != number) {
      // Whoever held the number is either renumbered too or deleted before the list ends.
      records_->Renumber(*record, number);
      NotifyRenumbered(former, number);
    }
  }
  if (event.kind != Kind::LastIds) return RuntimeError::None;

  records_->DeleteUnmarked();
  ByteWriter wanted;
  for (const uint32_t number : std::exchange(missing_, {})) wanted.U32(number);
  if (wanted.Size() == 0) {
    ReleaseCompletion();
  } else {
    Send_In_Batches(Number(), wanted.View(), kWantedBatches,
                    [&](const TableEvent& batch) { SendUp(batch); });
  }
  return RuntimeError::None;
}

void C_DATA_MEM::SendRequested(const TableEvent& event, TableNode sender) const {
  ByteReader numbers(event.data);
  for (int left = event.count; left > 0; --left) {
    if (const MemRecord* record = records_->RecordByNumber(numbers.U32()))
      SendCopy(sender, *record);
  }
  if (event.kind == Kind::LastWanted) SendTo(sender, MakeEvent(Kind::End));
}

}  // namespace kiv
