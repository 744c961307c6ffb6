// A record group: a cursor over one view that sees only the records of a key set, or those that an
// expression chooses, perhaps in an order of their own. RecordFile has its record operations.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "db/record_types.h"
#include "db/record_view.h"
#include "qz/base/runtime_error.h"

namespace kiv {

class RecordFile;
class WorkFile;

struct FileGroup {
  const GroupDef& def;
  uint16_t tableIndex = 0;  // from 1; it names the work file

  // Bound by Get_Group, and fixed while the group is active.
  RecordFile* file = nullptr;
  RecordView* view = nullptr;
  const KeyDef* key = nullptr;

  bool active = false;
  bool hasNoRecord = false;
  bool recordIsValid = false;
  int activationCount = 0;
  uint32_t activationStamp = 0;  // differs from one activation to the next
  std::string keyValue{};
  std::shared_ptr<RecordPosition> savedPosition{};  // of the view at activation
  std::optional<RecordPosition> position{};         // where the group was last reread
  std::shared_ptr<WorkFile> workFile{};

  bool HasFlag(uint16_t bits) const { return (def.flags & bits) != 0; }
  uint16_t Mode() const { return def.flags & GroupDef::kModeMask; }
  KeySet Set() const { return {key, keyValue}; }
};

// How an open or an activation went.
struct OpenOutcome {
  RuntimeError error = RuntimeError::None;
  bool wasOpen = false;  // or active: it has only gained a reference
};

// The group is bound to `file`, which is open. One that finds no record is active all the same.
OpenOutcome Activate_Group(RecordFile& file, FileGroup& group);

}  // namespace kiv
