// Copies of record buffers, kept while a search or a trigger moves a view.
//
// The slots form a stack that is released in any order: a push takes the top, which only drops past
// released slots. Interpreter thread only.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "qz/program/numbers.h"

namespace kiv {

using SavedSlot = size_t;
// Nothing was saved. Restoring or releasing it does nothing.
inline constexpr SavedSlot kNothingSaved = 9999;

SavedSlot Push_Saved_Record(std::string_view record);
void Restore_Saved_Record(SavedSlot slot, std::span<char> target);  // and releases it
void Peek_Saved_Record(SavedSlot slot, std::span<char> target);
void Release_Saved_Record(SavedSlot slot);
SavedSlot Saved_Record_Top();
// At shut-down. Slots still in use are reported in the log.
void Free_Saved_Records();

// The same for the record buffer of a view, which may have none.
SavedSlot Save_View_Record(FileNumber file, ViewNumber view);
void Restore_View_Record(FileNumber file, ViewNumber view, SavedSlot slot);
void Copy_Saved_Record(FileNumber file, ViewNumber view, SavedSlot slot);
inline void Discard_Saved_Record(SavedSlot slot) { Release_Saved_Record(slot); }

}  // namespace kiv
