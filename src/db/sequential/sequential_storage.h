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
#include <vector>

#include "db/storage.h"

namespace kiv {

std::unique_ptr<Storage> Make_Sequential_Storage(RecordFile& file);

// The numbers of the records in their new order, given how many the file holds.
using RecordOrder = std::function<std::vector<uint32_t>(uint32_t records)>;

// Puts the records of the open file in the order given, by their old numbers as the group took
// them, in place and through the journal, as an insert or a delete is made. A failure leaves the
// file as it was, or its journal for the next open to finish; so does another program's insert
// or delete since the group was built, which makes the numbers name other records.
RuntimeError Reorder_Records(RecordFile& file, RecordView& view, const FileGroup& group,
                             const RecordOrder& order);

}  // namespace kiv
