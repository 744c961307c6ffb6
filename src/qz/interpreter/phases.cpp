/*
 * Walks program objects through their phases: the members listed for a phase run in order,
 * children included, and a default action steps in where an object has none. Each step answers
 * with a control code, which decides whether the walk goes on, stops or returns to the parent.
 * Run_Object_Phases also notes the last phase it ran, and Run_Closing_Phases goes by that note at
 * shut-down to choose what is still to be run.
 */
#include "qz/interpreter/phases.h"

#include <chrono>
#include <utility>

#include "db/file_layer.h"
#include "qz/base/start_configuration.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/bound_files.h"
#include "qz/interpreter/events.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/persistents.h"
#include "qz/interpreter/record_entry.h"
#include "qz/interpreter/run_context.h"
#include "qz/program/object_registry.h"
#include "qz/program/path_aliases.h"
#include "qz/program/program.h"

namespace kiv {
namespace {

constexpr std::chrono::milliseconds kPauseBeforeOpening{20};
constexpr ViewNumber kFirstView = 1;

// Set by Run_Object_Phases once an entry has returned, even when that entry asked to finish.
// Run_Phase leaves it alone.
Phase lastPhaseReached = Phase::None;

// Goes by the order of the enumerators: a new code placed between NextRecord and
// RetryWithInitialValue would stop a phase too.
bool Stops_Phase(ControlCode result) {
  return result >= ControlCode::NextRecord && result <= ControlCode::RetryWithInitialValue &&
         result != ControlCode::NotHandled;
}

RuntimeError Open_At_Start(FileNumber number) {
  const RecordFile* file = Get_File(number);
  if (file == nullptr) return RuntimeError::UndeclaredFile;
  return file->Def().OpensAtStart() ? Open_File_View(number, kFirstView).error : RuntimeError::None;
}

ControlCode Open_Program_Files() {
  Raise_Runtime_Error(
      Read_Path_Aliases(Program_Header().aliasFile, Start_Configuration().baseDirectory));
  Call_If_Set(Window_Hooks().pumpMessagesFor, kPauseBeforeOpening);
  for (const FileDef& file : File_Defs()) {
    const ErrorAction action = Raise_Runtime_Error(Open_At_Start(file.number));
    // The action is passed on by its number, so the stopping values of ErrorAction must mean the
    // same in ControlCode. Leaving here also skips the restore of the persistents below.
    if (Stops(action)) return static_cast<ControlCode>(action);
  }
  Restore_Program_Persistents();
  return ControlCode::None;
}

ControlCode Display_Object(const ObjectDef& object) {
  if (Run_Context().reportDepth == 0) {
    Run_Object_Window(object, WindowMode::Display);
  } else if (const auto& output = Report_Hooks().outputObject) {
    return output(object);
  }
  return ControlCode::GoOn;
}

void Edit_Object(const ObjectDef& object) {
  // Run_Entry_Window stores its phase here while its window runs. During an Insert, an Update of
  // an object therefore accepts a new record; outside Append and Insert it modifies the present
  // one.
  const Phase entry{Run_Context().windowOperation};
  const bool newRecord = entry == Phase::Append || entry == Phase::Insert;
  Run_Object_Window(object, newRecord ? WindowMode::Accept : WindowMode::Modify);
}

// One phase on its way down an object and its children.
struct PhaseWalk {
  ControlCode RunObject(const ObjectDef& object, int depth) const {
    const PhaseEntry* entry = object.FindPhase(phase);
    return entry != nullptr ? RunEntry(*entry, object, depth) : Call_Phase_Action(phase, object);
  }

  // The default action runs at most once, before the first child, and only if nothing ran earlier.
  // For the members {child A, child B} it runs before A and not again before B; for {procedure,
  // child A} it does not run at all.
  ControlCode RunEntry(const PhaseEntry& entry, const ObjectDef& object, int depth) const {
    if (entry.members.empty()) return Call_Phase_Action(phase, object);
    ControlCode result = ControlCode::None;
    bool objectHasActed = false;
    for (const MemberRef& member : entry.members) {
      if (member.kind == MemberKind::Child) {
        result = objectHasActed ? ControlCode::GoOn : Call_Phase_Action(phase, object);
        if (result == ControlCode::GoOn) result = RunChild(member, depth + 1);
        // Only GoOn leads on to the next member. A default action that answers None, such as that
        // of OpenFiles, ends the phase before the child is reached.
        if (result != ControlCode::GoOn) return result;
      } else if (member.kind == MemberKind::PhaseFunction) {
        result = Call_Phase_Action(static_cast<Phase>(member.id), object);
      } else if (member.kind == MemberKind::Procedure) {
        if (Log_Is_On()) Log_Phase_Procedure(after, static_cast<int>(phase), object.name);
        result = Run_Member(member, EndTrace::Off);
      } else {
        // Other kinds do not count as an action of the object. An entry made up of nothing else
        // answers None without the default action.
        continue;
      }
      objectHasActed = true;
      if (Stops_Phase(result)) break;
    }
    return result;
  }

  // The object that starts the walk has depth 0 and its children 1. The limit also ends the
  // recursion when objects contain each other.
  ControlCode RunChild(const MemberRef& member, int depth) const {
    const ObjectPtr child = depth <= kMaxObjectDepth ? Member_Def(member) : nullptr;
    return child != nullptr ? RunObject(*child, depth) : ControlCode::Unable;
  }

  Phase phase;
  bool after;
};

}  // namespace

ControlCode Run_Phase(Phase phase, const ObjectDef& object, bool after) {
  return PhaseWalk{phase, after}.RunObject(object, 0);
}

void Run_Object_Phases(ObjectId id, Phase first, Phase last) {
  const ObjectPtr object = Get_Object_Def(id);
  if (object == nullptr) return;
  for (const PhaseEntry& entry : object->phases) {
    if (entry.phase < first || entry.phase > last) continue;
    // The result is dropped: a phase that stopped early does not hold back the next one, only
    // finishing does.
    PhaseWalk{entry.phase, false}.RunEntry(entry, *object, 0);
    lastPhaseReached = entry.phase;
    if (Is_Finishing()) return;
  }
}

ControlCode Call_Phase_Action(Phase phase, const ObjectDef& object) {
  switch (phase) {
    case Phase::OpenFiles: return Open_Program_Files();
    case Phase::CloseFiles:
      Save_And_Close_All();
      Clear_Timed_Events();
      return ControlCode::None;
    case Phase::EndSession:
      // Does the work of CloseFiles as well, so files are closed even when the object's list has
      // no entry for that phase.
      Clear_Timed_Events();
      Save_And_Close_All();
      Request_Finish();
      return ControlCode::Finish;
    case Phase::Display: return Display_Object(object);
    case Phase::Update:
    case Phase::Capture: Edit_Object(object); return ControlCode::GoOn;
    case Phase::Append:
    case Phase::Insert:
    case Phase::Modify:
    case Phase::Delete: return Run_Record_Entry(phase, object);
    case Phase::Terminate: return ControlCode::Close;
    case Phase::Process:
    case Phase::ObjectMenu:
      // GoOn sends the walk down from the program into its children. The first child without
      // members of its own then runs its window and answers None, which ends the phase before a
      // second child.
      if (object.objectClass == ObjectClass::Program) return ControlCode::GoOn;
      Run_Object_Window(object, WindowMode::Process);
      return ControlCode::None;
    default: return ControlCode::None;
  }
}

ControlCode Run_Member(const MemberRef& member, EndTrace trace) {
  return member.code ? Run_Code(member.code, trace) : Run_Procedure_By_Number(member.id);
}

void Run_Closing_Phases() {
  // Has to come first, as Run_Object_Phases returns after a single entry while the interpreter is
  // finishing.
  Set_Finish_Code(FinishCode::Running);
  const ObjectId start = Program_Header().startObject;
  if (lastPhaseReached == Phase::Process) {
    Run_Object_Phases(start, Phase::CloseFiles, Phase::EndSession);
  } else if (lastPhaseReached == Phase::OpenFiles || lastPhaseReached == Phase::CloseFiles) {
    Run_Object_Phases(start, Phase::EndSession, Phase::EndSession);
  }
  // With None noted, a second call runs no phase.
  lastPhaseReached = Phase::None;
}

}  // namespace kiv
