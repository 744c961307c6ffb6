// The groups that are active, and how the operations on a plain view reach them.
#pragma once

#include <memory>
#include <vector>

#include "db/groups/file_group.h"

namespace kiv {

// In the order of their activation.
const std::vector<FileGroup*>& Active_Groups();

// Pinned, since a group's expression is program code and may end any group.
using WorkFiles = std::vector<std::shared_ptr<WorkFile>>;
WorkFiles Work_Files_Over(const RecordView& view);

// Each work file that has the view's current record makes it its own current one.
void Move_Groups_Onto_Record(RecordFile& file, RecordView& view);

}  // namespace kiv
