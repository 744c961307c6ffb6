// A group over a sequential file leaves its order, and its deletions, in the file when it ends.
#pragma once

#include "db/groups/work_file.h"

namespace kiv {

// Puts the records that are not in the group, followed by the members in their order, in the open
// file's place, and reads its first record. It changes the file in place, as an insert or delete
// does, so other programs that hold it open go on with it. A failure leaves the old file, or a
// journal that the next open finishes. When another program has moved the file's records since
// the group took their numbers, the file is left as it is, and the answer is 537.
RuntimeError Rewrite_Base_File(RecordFile& file, const FileGroup& group, WorkFile& members);

}  // namespace kiv
