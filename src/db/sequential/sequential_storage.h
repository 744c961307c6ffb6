// Sequential files: plain files of fixed-length records, where record n lies at (n - 1) x length.
//
// Other programs may have the file open too; records are not locked. Inserting and deleting move
// the rest of the file in place, so the numbers of the later records change; a journal makes each
// whole or undone after a kill (tail_journal.h). Appends write only the new record. Every write
// holds the change lock and every read shares it, so a read never meets a change half made; a
// rewrite or delete of a record that another program has moved since it was read fails
// (move_marks.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "db/storage.h"
#include "platform/win_error.h"

namespace kiv {

std::unique_ptr<Storage> Make_Sequential_Storage(RecordFile& file);

// Takes the old number of the record that goes in the next place of the new order.
using PlaceRecord = std::function<WinError(uint32_t old)>;
// Places the records, by their old numbers, in their new order, given how many the file holds, and
// answers the first failure of `place`. A record that it leaves out is deleted.
using RecordOrder = std::function<WinError(uint32_t records, const PlaceRecord& place)>;

// Puts the records of the open file in the order given, by their old numbers as the group took
// them, in place and through the journal, as an insert or a delete is made, and tells the file's
// groups and positions the new numbers. The order is kept on disk while it is written, so it takes
// the same memory however many records the file holds. A failure leaves the file as it was, or its
// journal for the next open to finish; so does another program's insert or delete since the group
// was built, which makes the numbers name other records.
RuntimeError Reorder_Records(RecordFile& file, RecordView& view, const FileGroup& group,
                             const RecordOrder& order);

}  // namespace kiv
