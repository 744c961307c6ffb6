// A group over a sequential file leaves its order, and its deletions, in the file when it ends.
#pragma once

#include "db/groups/work_file.h"

namespace kiv {

// Replaces the open file with the records that are not in the group, followed by the members in
// their order, and opens it again on its first record. A failure leaves the old file.
RuntimeError Rewrite_Base_File(RecordFile& file, RecordView& view, WorkFile& members);

}  // namespace kiv
