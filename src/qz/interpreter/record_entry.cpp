#include "qz/interpreter/record_entry.h"

#include <utility>

#include "db/file_layer.h"
#include "db/triggers.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/run_context.h"

namespace kiv {
namespace {

struct BoundView {
  explicit BoundView(const ObjectDef& object)
      : file(object.container.boundFile), view(object.container.boundView) {}

  RuntimeError Clear() const {
    std::span<char> record;
    if (const RuntimeError error = Get_View_Record(file, view, record); Failed(error)) return error;
    std::ranges::fill(record, '\0');
    Run_File_Trigger(file, view, TriggerTime::After, TriggerOperation::Clear);
    return RuntimeError::None;
  }

  FileNumber file;
  ViewNumber view;
};

void Complete_Append(const ObjectDef& object, bool cancelled) {
  const BoundView bound(object);
  if (cancelled) {
    Read_Last(bound.file, bound.view);
    return;
  }
  if (Failed(Append_Record(bound.file, bound.view))) Raise_Runtime_Error(RuntimeError::FormAppendFailed);
  bound.Clear();
}

void Complete_Insert(const ObjectDef& object, bool cancelled) {
  const BoundView bound(object);
  if (cancelled) {
    Reread_Record(bound.file, bound.view);
    return;
  }
  if (Failed(Write_Record(bound.file, bound.view))) Raise_Runtime_Error(RuntimeError::FormWriteFailed);
  bound.Clear();
}

void Complete_Modify(const ObjectDef& object, bool cancelled) {
  const BoundView bound(object);
  if (cancelled) {
    Reread_Record(bound.file, bound.view);
  } else if (Failed(Rewrite_Record(bound.file, bound.view))) {
    Raise_Runtime_Error(RuntimeError::WriteRecordFailed);
  }
}

ControlCode Run_Entry_Window(Phase phase, const ObjectDef& object, WindowMode mode, EntryCallback complete) {
  const uint16_t previous = std::exchange(Run_Context().windowOperation, static_cast<uint16_t>(phase));
  Call_If_Set(Window_Hooks().setEntryCallback, object, std::move(complete));
  Run_Object_Window(object, mode);
  Run_Context().windowOperation = previous;
  return ControlCode::None;
}

ControlCode Delete_Current_Record(const ObjectDef& object) {
  const BoundView bound(object);
  if (Is_View_Empty(bound.file, bound.view)) return ControlCode::None;
  if (Failed(Delete_Record(bound.file, bound.view))) Raise_Runtime_Error(RuntimeError::DeleteRecordFailed);
  if (Is_View_Empty(bound.file, bound.view)) {
    bound.Clear();
  } else {
    Reread_Record(bound.file, bound.view);
  }
  Call_If_Set(Window_Hooks().refreshWindow, object, false);
  return ControlCode::None;
}

}  // namespace

ControlCode Run_Record_Entry(Phase phase, const ObjectDef& object) {
  const BoundView bound(object);
  if (bound.file == 0) {
    Raise_Runtime_Error(RuntimeError::FileWithoutView);
    return ControlCode::Unable;
  }
  if (phase == Phase::Delete) return Delete_Current_Record(object);
  if (phase == Phase::Modify) {
    if (Is_View_Empty(bound.file, bound.view)) return ControlCode::Unable;
    return Run_Entry_Window(phase, object, WindowMode::Modify, Complete_Modify);
  }
  if (Stops(Raise_Runtime_Error(bound.Clear()))) return ControlCode::Unable;
  return phase == Phase::Append ? Run_Entry_Window(phase, object, WindowMode::AcceptAtEnd, Complete_Append)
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
