/*
 * Performs the default actions that append, insert, modify and delete records of an object's bound
 * file. The three that take input give the window layer a completion function before the window
 * runs; it stores the record or, after a cancel, reads one back. Failures to store are raised as
 * errors inside that function, so the phase itself answers None.
 */
#include "qz/interpreter/record_entry.h"

#include <utility>

#include "qz/interpreter/bound_files.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/run_context.h"

namespace kiv {
namespace {

// A record that the file refuses stays as the user typed it, to be put right and accepted again;
// only a stored one makes room for the next.
void Complete_Append(const ObjectDef& object, bool cancelled) {
  if (cancelled) {
    // Cancelling an append shows the last record of the file, while the other two read the current
    // one again.
    Read_Last_Bound(object);
    return;
  }
  if (Failed(Append_Bound(object))) {
    Raise_Runtime_Error(RuntimeError::FormAppendFailed);
    return;
  }
  Clear_Bound_Record(object);
}

void Complete_Insert(const ObjectDef& object, bool cancelled) {
  if (cancelled) {
    Reread_Bound(object);
    return;
  }
  if (Failed(Write_Bound(object))) {
    Raise_Runtime_Error(RuntimeError::FormWriteFailed);
    return;
  }
  Clear_Bound_Record(object);
}

// Nothing is cleared after a success: the changed record stays in view.
void Complete_Modify(const ObjectDef& object, bool cancelled) {
  if (cancelled) {
    Reread_Bound(object);
  } else if (Failed(Rewrite_Bound(object))) {
    Raise_Runtime_Error(RuntimeError::WriteRecordFailed);
  }
}

ControlCode Run_Entry_Window(Phase phase, const ObjectDef& object, WindowMode mode,
                             EntryCallback complete) {
  // Edit_Object reads this to choose between accepting and modifying. The former value is put back
  // afterwards because a window can start another entry inside this one.
  const uint16_t previous =
      std::exchange(Run_Context().windowOperation, static_cast<uint16_t>(phase));
  Call_If_Set(Window_Hooks().setEntryCallback, object, std::move(complete));
  Run_Object_Window(object, mode);
  Run_Context().windowOperation = previous;
  return ControlCode::None;
}

ControlCode Delete_Current_Record(const ObjectDef& object) {
  if (Bound_File_Empty(object)) return ControlCode::None;
  if (Failed(Delete_Bound(object))) Raise_Runtime_Error(RuntimeError::DeleteRecordFailed);
  // Asked again, since the delete may have taken the last record. From one record the file becomes
  // empty and the fields are cleared; from three, or after a failed delete, a record is read
  // again.
  if (Bound_File_Empty(object)) {
    Clear_Bound_Record(object);
  } else {
    Reread_Bound(object);
  }
  Call_If_Set(Window_Hooks().refreshWindow, object, false);
  return ControlCode::None;
}

}  // namespace

ControlCode Run_Record_Entry(Phase phase, const ObjectDef& object) {
  if (object.container.boundFile == 0) {
    Raise_Runtime_Error(RuntimeError::FileWithoutView);
    return ControlCode::Unable;
  }
  if (phase == Phase::Delete) return Delete_Current_Record(object);
  if (phase == Phase::Modify) {
    // Modifying in an empty file is refused, whereas deleting there does nothing and answers None.
    if (Bound_File_Empty(object)) return ControlCode::Unable;
    return Run_Entry_Window(phase, object, WindowMode::Modify, Complete_Modify);
  }
  // The new record starts from cleared fields, and an error that stops here keeps the window from
  // opening.
  if (Stops(Raise_Runtime_Error(Clear_Bound_Record(object)))) return ControlCode::Unable;
  return phase == Phase::Append
             ? Run_Entry_Window(phase, object, WindowMode::AcceptAtEnd, Complete_Append)
             : Run_Entry_Window(phase, object, WindowMode::Accept, Complete_Insert);
}

void Run_Object_Window(const ObjectDef& object, WindowMode mode) {
  if (const auto& runWindow = Window_Hooks().runWindow) {
    runWindow(object, mode);
  } else {
    Raise_Runtime_Error(RuntimeError::WindowNotOpen);
  }
}

}  // namespace kiv
