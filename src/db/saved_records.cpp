/*
 * Keeps copies of record bytes in one shared stack of slots. A push hands back the index of the
 * slot it filled, which the caller passes to peek, restore or release. The view functions find the
 * view's buffer and leave the rest to these.
 */
#include "db/saved_records.h"

#include <algorithm>
#include <string>
#include <vector>

#include "db/file_table.h"
#include "qz/base/language.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

struct SavedRecords {
  struct Slot {
    std::string bytes;  // kept after release, for its capacity
    bool inUse = false;
  };

  std::vector<Slot> slots;
  SavedSlot top = 0;
};

constinit SavedRecords saved;

}  // namespace

SavedSlot Push_Saved_Record(std::string_view record) {
  // Index 9999 means that nothing was saved, so it is skipped; never in use, it does not stop the
  // top from dropping past it.
  if (saved.top == kNothingSaved) ++saved.top;
  if (saved.top >= saved.slots.size()) saved.slots.resize(saved.top + 1);
  saved.slots[saved.top].bytes = record;
  saved.slots[saved.top].inUse = true;
  return saved.top++;
}

void Restore_Saved_Record(SavedSlot slot, std::span<char> target) {
  Peek_Saved_Record(slot, target);
  Release_Saved_Record(slot);
}

void Peek_Saved_Record(SavedSlot slot, std::span<char> target) {
  // A saved record shorter than the target leaves the target's remaining bytes as they were.
  if (slot < saved.slots.size()) saved.slots[slot].bytes.copy(target.data(), target.size());
}

void Release_Saved_Record(SavedSlot slot) {
  if (slot >= saved.top) return;
  // With slots 0 to 2 in use, releasing 1 leaves the top at 3; releasing 2 then drops it to 1.
  saved.slots[slot].inUse = false;
  while (saved.top > 0 && !saved.slots[saved.top - 1].inUse) --saved.top;
}

SavedSlot Saved_Record_Top() { return saved.top; }

void Free_Saved_Records() {
  if (saved.top != 0) {
    Log_Switch(true);
    Log_Error_Value(Localized({"ALERTA: LG_tab_rec_buff tiene registros no liberados",
                               "ALERT: LG_tab_rec_buff has unreleased records"}),
                    1);
  }
  saved = {};
}

SavedSlot Save_View_Record(FileNumber file, ViewNumber view) {
  const RecordView* found = Get_View(file, view);
  return found != nullptr && !found->record.empty() ? Push_Saved_Record(found->Bytes())
                                                    : kNothingSaved;
}

void Restore_View_Record(FileNumber file, ViewNumber view, SavedSlot slot) {
  Copy_Saved_Record(file, view, slot);
  Release_Saved_Record(slot);
}

void Copy_Saved_Record(FileNumber file, ViewNumber view, SavedSlot slot) {
  if (const RecordView* found = Get_View(file, view)) Peek_Saved_Record(slot, found->record);
}

}  // namespace kiv
