#include "db/groups/base_rewrite.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "db/groups/file_group.h"
#include "db/sequential/sequential_storage.h"

namespace kiv {
namespace {

using enum RuntimeError;

// Places the records in their new order: first those outside the group, taken from the file as it
// is now, so nothing that was done to them while the group was active is lost; then the members
// in the group's order. Neither list is held: both come from the work file as they are placed,
// once by base and once in order.
WinError Place_In_New_Order(uint32_t records, WorkFile& members, const PlaceRecord& place) {
  const std::set<uint32_t>& dropped = members.Dropped();
  WinError error = WinError::None;
  uint64_t next = 1;  // the lowest number that is neither placed nor passed over
  const auto placeOthersBefore = [&](uint64_t end) {
    for (end = std::min<uint64_t>(end, uint64_t{records} + 1); next < end; ++next) {
      if (dropped.contains(next)) continue;
      if (error = place(static_cast<uint32_t>(next)); Failed(error)) return false;
    }
    return true;
  };
  const bool walked = members.ForEachBase([&](uint32_t base) {
    if (!placeOthersBefore(base)) return false;
    next = std::max(next, uint64_t{base} + 1);
    return true;
  });
  if (Failed(error)) return error;
  // A walk that ended early would take the members that it missed for records outside the group.
  if (!walked) return WinError::InvalidData;
  if (!placeOthersBefore(uint64_t{records} + 1)) return error;
  const bool ordered = members.ForEachInOrder([&](uint32_t base) {
    if (base > records) return true;
    error = place(base);
    return !Failed(error);
  });
  if (Failed(error)) return error;
  return ordered ? WinError::None : WinError::InvalidData;
}

}  // namespace

RuntimeError Rewrite_Base_File(RecordFile& file, const FileGroup& group, WorkFile& members) {
  RecordView& view = *group.view;
  const RuntimeError error =
      Reorder_Records(file, view, group, [&](uint32_t records, const PlaceRecord& place) {
        return Place_In_New_Order(records, members, place);
      });
  if (Failed(error)) return error;
  file.Read(view, ReadMode::First);
  return None;
}

}  // namespace kiv
