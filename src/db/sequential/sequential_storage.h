// Sequential files: plain files of fixed-length records, where record n lies at (n - 1) x length.
//
// Other programs may have the file open too; records are not locked. Inserting and deleting move
// the rest of the file in place, so the numbers of the later records change; a journal makes each
// whole or undone after a kill (tail_journal.h). Appends write only the new record.
#pragma once

#include <memory>

#include "db/storage.h"

namespace kiv {

std::unique_ptr<Storage> Make_Sequential_Storage(RecordFile& file);

// Another file has been renamed over this open sequential file: goes on with that one, or is
// closed.
RuntimeError Take_Up_Replaced_File(RecordFile& file);

}  // namespace kiv
