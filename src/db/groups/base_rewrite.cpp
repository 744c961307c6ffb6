#include "db/groups/base_rewrite.h"

#include <algorithm>

#include "db/groups/file_group.h"
#include "db/sequential/sequential_storage.h"

namespace kiv {
namespace {

using enum RuntimeError;

// The old numbers of the records in their new order. Those outside the group are taken from the
// file as it is now, so nothing that was done to them while the group was active is lost.
std::vector<uint32_t> New_Order(uint32_t records, const std::vector<uint32_t>& members,
                                const std::set<uint32_t>& dropped) {
  // A bit for each record, so that a file of millions of small records is ordered in a few bytes
  // for each.
  std::vector<bool> isMember(records + size_t{1}, false);
  for (const uint32_t number : members) {
    if (number <= records) isMember[number] = true;
  }
  std::vector<uint32_t> order;
  order.reserve(records);
  for (uint32_t number = 1; number <= records; ++number) {
    if (!isMember[number] && !dropped.contains(number)) order.push_back(number);
  }
  std::ranges::copy_if(members, std::back_inserter(order),
                       [&](uint32_t number) { return number <= records; });
  return order;
}

}  // namespace

RuntimeError Rewrite_Base_File(RecordFile& file, const FileGroup& group, WorkFile& members) {
  RecordView& view = *group.view;
  uint32_t records = 0;
  std::vector<uint32_t> order;
  const RuntimeError error = Reorder_Records(file, view, group, [&](uint32_t counted) {
    records = counted;
    order = New_Order(records, members.BasesInOrder(), members.Dropped());
    return order;
  });
  if (Failed(error)) return error;
  // The records that the new order leaves out are gone.
  std::vector<uint32_t> newNumbers(records + 1);
  for (size_t place = 0; place < order.size(); ++place) newNumbers[order[place]] = place + 1;
  file.RecordsRenumbered([&](uint32_t old) { return old <= records ? newNumbers[old] : 0; });
  file.Read(view, ReadMode::First);
  return None;
}

}  // namespace kiv
