// The file view, or group, that a container is bound to. Without a binding the record operations
// answer 503. Interpreter thread only.
#pragma once

#include "db/record_file.h"
#include "db/saved_records.h"
#include "qz/interpreter/errors.h"

namespace kiv {

struct ObjectDef;

// Raises its failure. False without a binding, and when that failure stops the operation.
bool Open_Bound_File(ObjectDef& container);
// Only what this container has opened. Raises its failure, and answers the action if that stops.
ErrorAction Close_Bound_File(ObjectDef& container, Deactivation way = Deactivation::Normal);

RuntimeError Append_Bound(const ObjectDef& container);
RuntimeError Write_Bound(const ObjectDef& container);
RuntimeError Rewrite_Bound(const ObjectDef& container);
RuntimeError Delete_Bound(const ObjectDef& container);
RuntimeError Reread_Bound(const ObjectDef& container);
RuntimeError Read_First_Bound(const ObjectDef& container);
RuntimeError Read_Last_Bound(const ObjectDef& container);
RuntimeError Read_Next_Bound(const ObjectDef& container);
// The next record of a walk over what the container is bound to; false at the end, and for one that
// is bound to nothing. A read that fails otherwise is raised (Walk_Goes_On).
bool Walk_To_Next_Bound(const ObjectDef& container);
bool Bound_File_Empty(const ObjectDef& container);  // also without a binding

// Clears the record buffer and runs the trigger that follows a clearing.
RuntimeError Clear_Bound_Record(const ObjectDef& container);

SavedSlot Save_Bound_Record(const ObjectDef& container);
void Restore_Bound_Record(const ObjectDef& container, SavedSlot slot);

// Saves the program's persistent values, undoes every redirection and closes every file.
void Save_And_Close_All();

}  // namespace kiv
