#include "db/groups/base_rewrite.h"

#include <algorithm>

#include "db/sequential/sequential_storage.h"
#include "platform/file.h"

namespace kiv {
namespace {

using enum RuntimeError;

// The old numbers of the records in their new order. Those outside the group are taken from the
// file as it is now, so nothing that was done to them while the group was active is lost.
std::vector<uint32_t> New_Order(uint32_t records, const std::vector<uint32_t>& members,
                                const std::set<uint32_t>& dropped) {
  const std::set<uint32_t> isMember(members.begin(), members.end());
  std::vector<uint32_t> order;
  for (uint32_t number = 1; number <= records; ++number) {
    if (!isMember.contains(number) && !dropped.contains(number)) order.push_back(number);
  }
  std::ranges::copy_if(members, std::back_inserter(order),
                       [&](uint32_t number) { return number <= records; });
  return order;
}

RuntimeError Copy_In_Order(const File& source, size_t length, const std::vector<uint32_t>& order,
                           FileReplacement& target) {
  std::string record;
  for (const uint32_t number : order) {
    if (Failed(source.ReadAt(uint64_t{number - 1} * length, length, record)))
      return ReadWriteFailed;
    record.resize(length);  // a partial last record may move among the others
    if (Failed(target.Write(record))) return WriteRecordFailed;
  }
  return Failed(target.Commit()) ? DeleteRecordFailed : None;
}

}  // namespace

RuntimeError Rewrite_Base_File(RecordFile& file, RecordView& view, WorkFile& members) {
  const fs::path path = Native_Path(file.Name());
  File source;
  if (Failed(source.Open(path, O_RDONLY))) return DeleteRecordFailed;
  const size_t length = view.def.recordLength;
  const auto records = static_cast<uint32_t>((source.Size() + length - 1) / length);
  const std::vector<uint32_t> order = New_Order(records, members.BasesInOrder(), members.Dropped());

  if (order.size() != records || !std::ranges::is_sorted(order)) {
    FileReplacement replacement(path);
    if (const RuntimeError error = Copy_In_Order(source, length, order, replacement); Failed(error))
      return error;

    std::vector<uint32_t> newNumbers(records + 1);
    for (size_t place = 0; place < order.size(); ++place) newNumbers[order[place]] = place + 1;
    file.RecordsRenumbered([&](uint32_t old) { return old <= records ? newNumbers[old] : 0; });
    if (const RuntimeError error = Take_Up_Replaced_File(file); Failed(error)) return error;
  }
  file.Read(view, ReadMode::First);
  return None;
}

}  // namespace kiv
