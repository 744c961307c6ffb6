#include "kiv/forms/event_dispatch.h"

#include "kiv/forms/form_hooks.h"
#include "kiv/forms/help.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/keyboard.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/phases.h"
#include "qz/program/menu_def.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

struct DispatchState {
  DispatchedEvent current;
  ObjectId lastPhaseObject = 0;
};

DispatchState state;

std::span<const KeyEntry> Key_Table_Of(const ObjectDef& object) {
  if (object.IsItem()) return object.item.keys;
  return object.menu ? object.menu->keys : object.container.keys;
}

int Dispatch_To_Menu(const ObjectDef& window, const ObjectDef& menu, KeyCode code) {
  const int answer = Run_Key_Table(code, Key_Table_Of(menu));
  if (answer >= 0) return kKeyTaken;
  if (answer == kKeyNotFound) return answer;
  const WindowObjectPtr object = Find_Window_Object(window.id);
  return object && object->RunKeyCommand(~answer) ? kKeyTaken : answer;
}

bool Hears_Global_Keys(const ObjectDef& object, GlobalKeys globalKeys) {
  const uint16_t flags = object.container.flags2;
  if (object.IsItem() || object.kind != ObjectKind::Window) return false;
  if (flags & window_flags::kNoGlobalKeys) return false;
  return globalKeys == GlobalKeys::Always || flags & window_flags::kGlobalKeysWhenModal;
}

int Search_Key_Tables(const ObjectDef& object, KeyCode code, GlobalKeys globalKeys) {
  if (const int answer = Run_Key_Table(code, Key_Table_Of(object)); answer != kKeyNotFound) {
    return answer;
  }
  if (!object.IsItem() && object.container.linkedObject != 0) {
    const ObjectPtr menu = Get_Object_Def(object.container.linkedObject);
    if (menu == nullptr) return kKeyNotFound;
    if (const int answer = Dispatch_To_Menu(object, *menu, code); answer != kKeyNotFound)
      return answer;
  }
  if (code == kContextHelpKey) return Show_Context_Help(object);
  if (!Hears_Global_Keys(object, globalKeys)) return kKeyNotFound;
  const int answer = Run_Global_Key(code);
  return Is_Finishing() ? kKeyTaken : answer;
}

bool Ends_Flow(ControlCode code) {
  return (code >= ControlCode::NextRecord && code <= ControlCode::Retry) ||
         code == ControlCode::RetryWithValue || code == ControlCode::RetryWithInitialValue;
}

bool Is_Separator(const MemberRef& member) {
  return member.kind == MemberKind::Child || member.kind == MemberKind::PhaseFunction;
}

// The first part ends at any separator; the second starts after the first phase function.
std::span<const MemberRef> Members_In(const PhaseEntry& entry, PhasePart part) {
  const auto& members = entry.members;
  if (part == PhasePart::Both) return members;
  if (part == PhasePart::Before)
    return {members.begin(), std::ranges::find_if(members, Is_Separator)};
  return {std::ranges::find(members, MemberKind::PhaseFunction, &MemberRef::kind), members.end()};
}

}  // namespace

KeyCode Compose_Key_Code(KeyCode key) {
  if (key != kEventSelectionChange) Hide_Message_Tips();
  const Modifiers held = Held_Modifiers();
  KeyCode code = key;
  if (held.alt) code |= kAltBit;
  if (held.control) code |= kControlBit;
  const bool isPlainLetter = code >= 'A' && code <= 'Z';
  if (held.shift && !isPlainLetter) code |= kShiftBit;
  return code;
}

int Dispatch_Object_Event(WindowHandle window, const ObjectDef& definition, KeyCode code,
                          GlobalKeys globalKeys) {
  if (Is_Finishing()) return kKeyTaken;
  const bool hasHandler = Has_Event_Handler(definition, code);
  const DispatchedEvent outer = std::exchange(state.current, {window, code});
  const int answer = Search_Key_Tables(definition, code, globalKeys);
  state.current = outer;
  const bool mayHaveChangedData = answer != kKeyNotFound || code == kEventFocusOut || hasHandler;
  if (Ventana* form = mayHaveChangedData && !Is_Finishing() ? Ventana_Of(window) : nullptr) {
    Call_If_Set(Form_Hooks().updateChecks, *form);
  }
  return answer;
}

bool Has_Event_Handler(const ObjectDef& definition, KeyCode code) {
  const auto table = Key_Table_Of(definition);
  return !Is_Finishing() && std::ranges::find(table, code, &KeyEntry::keyCode) != table.end();
}

DispatchedEvent Current_Event() { return state.current; }

bool Run_Phase_Procedures(const ObjectDef& definition, Phase phase, PhasePart part) {
  const PhaseEntry* entry = definition.FindPhase(phase);
  if (entry == nullptr) return false;
  for (const MemberRef& member : Members_In(*entry, part)) {
    if (member.kind != MemberKind::Procedure) continue;
    if (Log_Wants(LogDetailFlags::Procedures)) {
      Log_Phase_Procedure(part == PhasePart::After, static_cast<int>(phase), definition.name);
    }
    state.lastPhaseObject = definition.id;
    if (Ends_Flow(Run_Member(member, EndTrace::Off))) return true;
  }
  return false;
}

ObjectId Last_Phase_Object() { return state.lastPhaseObject; }

}  // namespace kiv
