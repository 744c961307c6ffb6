/*
 * Carries out file operations on the view that a container is bound to. Most go through
 * On_Bound_View, which supplies the file and view numbers and answers an error when there is no
 * binding. Opening and closing also keep a flag in the container, which tells whether it has a
 * view to close. Those two raise their errors themselves, while the reading and writing functions
 * return theirs to the caller. Save_And_Close_All works on all declared files, whatever the
 * bindings.
 */
#include "qz/interpreter/bound_files.h"

#include "db/file_layer.h"
#include "db/triggers.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/persistents.h"
#include "qz/interpreter/walks.h"
#include "qz/program/object_def.h"

namespace kiv {
namespace {

template <typename Operation, typename... Arguments>
RuntimeError On_Bound_View(const ObjectDef& object, Operation operation, Arguments... arguments) {
  const ObjectContainer& binding = object.container;
  // File number 0 means that the container has no view.
  if (binding.boundFile == 0) return RuntimeError::FileWithoutView;
  return operation(binding.boundFile, binding.boundView, arguments...);
}

RuntimeError Clear_Record(FileNumber file, ViewNumber view) {
  std::span<char> record;
  if (const RuntimeError error = Get_View_Record(file, view, record); Failed(error)) return error;
  std::ranges::fill(record, '\0');
  // Runs after the bytes are zeroed, so the trigger finds the cleared record and what it puts
  // there stays. If the buffer could not be obtained, no trigger runs.
  Run_File_Trigger(file, view, TriggerTime::After, TriggerOperation::Clear);
  return RuntimeError::None;
}

}  // namespace

bool Open_Bound_File(ObjectDef& container) {
  ObjectContainer& binding = container.container;
  if (binding.boundFile == 0) return false;
  const OpenOutcome outcome = Open_View_Or_Group(binding.boundFile, binding.boundView);
  if (Stops(Raise_Runtime_Error(outcome.error))) return false;
  // The view was open before this container first used it, so its current record is read again.
  // When the container opens it a second time the flag is already set, and nothing is reread.
  if (outcome.wasOpen && !binding.openedBoundView) Reread_Bound(container);
  // Set only after a successful opening, so a failed one leaves nothing to close.
  binding.openedBoundView = true;
  return true;
}

ErrorAction Close_Bound_File(ObjectDef& container, Deactivation way) {
  ObjectContainer& binding = container.container;
  // The flag is cleared before the close is tried, so a second call does nothing, even if the
  // first one failed.
  if (binding.boundFile == 0 || !std::exchange(binding.openedBoundView, false))
    return ErrorAction::Ignore;
  const ErrorAction action =
      Raise_Runtime_Error(Close_View_Or_Group(binding.boundFile, binding.boundView, way));
  // Only an action that stops is passed on; a milder one is answered as Ignore.
  return Stops(action) ? action : ErrorAction::Ignore;
}

RuntimeError Append_Bound(const ObjectDef& container) {
  return On_Bound_View(container, Append_Record);
}

RuntimeError Write_Bound(const ObjectDef& container) {
  return On_Bound_View(container, Write_Record, WriteFlags{});
}

RuntimeError Rewrite_Bound(const ObjectDef& container) {
  return On_Bound_View(container, Rewrite_Record, WriteFlags{});
}

RuntimeError Delete_Bound(const ObjectDef& container) {
  return On_Bound_View(container, Delete_Record, WriteFlags{});
}

RuntimeError Reread_Bound(const ObjectDef& container) {
  return On_Bound_View(container, Reread_Record);
}

RuntimeError Read_First_Bound(const ObjectDef& container) {
  return On_Bound_View(container, Read_First);
}

RuntimeError Read_Last_Bound(const ObjectDef& container) {
  return On_Bound_View(container, Read_Last);
}

RuntimeError Read_Next_Bound(const ObjectDef& container) {
  return On_Bound_View(container, Read_Next);
}

bool Walk_To_Next_Bound(const ObjectDef& container) {
  // A container without a file ends the walk quietly: the first test keeps FileWithoutView from
  // reaching Walk_Goes_On.
  return container.container.boundFile != 0 && Walk_Goes_On(Read_Next_Bound(container));
}

bool Bound_File_Empty(const ObjectDef& container) {
  return Is_View_Empty(container.container.boundFile, container.container.boundView);
}

RuntimeError Clear_Bound_Record(const ObjectDef& container) {
  return On_Bound_View(container, Clear_Record);
}

// The slot is meant for Restore_Bound_Record on the same container, as the binding is looked up
// again there.
SavedSlot Save_Bound_Record(const ObjectDef& container) {
  return Save_View_Record(container.container.boundFile, container.container.boundView);
}

void Restore_Bound_Record(const ObjectDef& container, SavedSlot slot) {
  Restore_View_Record(container.container.boundFile, container.container.boundView, slot);
}

void Save_And_Close_All() {
  // The statement that saves them raises nothing; the end of the program is the last chance.
  Raise_Runtime_Error(Save_Program_Persistents());
  // The persistents have been saved by now, with the files not yet closed.
  for (const auto& file : Declared_Files()) {
    const FileNumber number = file->Number();
    // Pointing the file at its own number ends any redirection, so the close below reaches the
    // file itself. The answer of that close is not looked at, and the loop goes on to the
    // remaining files after a failure.
    Redirect_File(number, number);
    Reset_Memory_Open_Count(number);
    // This is the last chance to say that what was written is not on the disk.
    Raise_Runtime_Error(Close_File(number));
  }
}

}  // namespace kiv
