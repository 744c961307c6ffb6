/*
 * Looks up the procedure bound to a key, program-wide event code or menu command, runs it, and
 * reduces its control code to a small answer. Key tables belong to the caller, while program-wide
 * handlers stay in one unlocked map until they are replaced or the map is cleared. Menu requests
 * go through a short-lived Menu, which finds the object that really holds the entries and then
 * runs either an entry's members or a procedure.
 */
#include "qz/interpreter/key_handlers.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "qz/base/trace_log.h"
#include "qz/interpreter/phases.h"
#include "qz/interpreter/run.h"
#include "qz/program/menu_def.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

struct GlobalHandler {
  CodeEntry entry;
  bool enabled = true;
};

std::unordered_map<uint16_t, GlobalHandler> globalHandlers;

// Any control code other than Retry counts as the key having been taken, so the caller learns
// nothing else about how the procedure ended.
int Run_Key_Procedure(uint16_t key, const CodeEntry& procedure) {
  if (Log_Wants(LogDetailFlags::Procedures)) {
    Log_Begin_Line("INICIO-PROCEDIMIENTO");
    Log_Append({LogItem::Bracketed("EN_CASO_DE_TECLA "), LogItem::Bracketed("Code="),
                LogItem::Integer(key)});
  }
  return Run_Event_Code(procedure) == ControlCode::Retry ? kKeyRetried : kKeyTaken;
}

void Trace_Menu_Procedure(const MenuEntry& entry) {
  if (!Log_Wants(LogDetailFlags::Procedures)) return;
  Log_Begin_Line("INICIO-PROCEDIMIENTO");
  Log_Append({LogItem::Bracketed("MENU "), LogItem::Bracketed(entry.caption)});
}

// The menu that an object is, or has.
class Menu {
 public:
  explicit Menu(const ObjectDef& object) : object_(object) {
    // The link is followed only when the object has no menu of its own; a linked object of 0 means
    // there is no link.
    if (object.menu == nullptr && object.container.linkedObject != 0) {
      linked_ = Get_Object_Def(object.container.linkedObject);
    }
  }

  // Entries, phases and the menu procedure come from the owner, but phase actions still receive
  // object_, the object that the caller named.
  const ObjectDef& Owner() const { return linked_ != nullptr ? *linked_ : object_; }

  std::span<const MenuEntry> Entries() const {
    return Owner().menu != nullptr ? Owner().menu->entries : std::span<const MenuEntry>();
  }

  // The number of entries when none has the command.
  size_t IndexOf(uint16_t command) const {
    const std::span<const MenuEntry> entries = Entries();
    return static_cast<size_t>(std::ranges::find(entries, command, &MenuEntry::command) -
                               entries.begin());
  }

  ControlCode RunMembers(size_t index) const {
    // Entries and phases are parallel lists, so the index must fit both. A command not found among
    // 3 entries arrives here as index 3 and ends as NotHandled.
    if (index >= Entries().size() || index >= Owner().phases.size()) return ControlCode::NotHandled;
    const PhaseEntry& phase = Owner().phases[index];
    if (phase.members.empty()) return Call_Phase_Action(phase.phase, object_);
    ControlCode result = ControlCode::NotHandled;
    // The members run in order and none stops the others; the answer is that of the last one, even
    // if an earlier one was handled.
    for (const MemberRef& member : phase.members) result = RunMember(member, Entries()[index]);
    return result;
  }

 private:
  ControlCode RunMember(const MemberRef& member, const MenuEntry& entry) const {
    switch (member.kind) {
      case MemberKind::Child: {
        const ObjectPtr child = Member_Def(member);
        return child != nullptr ? Call_Phase_Action(Phase::ObjectMenu, *child)
                                : ControlCode::NotHandled;
      }
      case MemberKind::PhaseFunction:
        // For this kind of member the id is itself the phase number.
        return Call_Phase_Action(static_cast<Phase>(member.id), object_);
      case MemberKind::Procedure:
        Trace_Menu_Procedure(entry);
        return Run_Member(member, EndTrace::On);
      default: return ControlCode::NotHandled;
    }
  }

  const ObjectDef& object_;
  ObjectPtr linked_;
};

}  // namespace

int Run_Key_Table(uint16_t key, std::span<const KeyEntry> table) {
  const auto entry = std::ranges::find(table, key, &KeyEntry::keyCode);
  if (entry == table.end()) return kKeyNotFound;
  // An entry without a procedure stands for a menu command, answered as its complement: command 5
  // gives -6, which the caller turns back with another complement.
  if (!entry->procedure) return ~int{entry->command};
  return Run_Key_Procedure(key, {entry->procedure, 0});
}

int Run_Global_Key(uint16_t code) {
  const auto found = globalHandlers.find(code);
  if (found == globalHandlers.end() || !found->second.enabled) return kKeyNotFound;
  return Run_Key_Procedure(code, found->second.entry);
}

void Add_Global_Handler(uint16_t code, CodeEntry handler) {
  // The enabled flag is left to its default, so replacing a disabled handler also enables it
  // again.
  globalHandlers[code] = {std::move(handler)};
}

bool Enable_Global_Handler(uint16_t code, bool enabled) {
  const auto found = globalHandlers.find(code);
  if (found == globalHandlers.end()) return false;
  // The entry stays in the map while disabled, so enabling it later needs no new registration.
  found->second.enabled = enabled;
  return true;
}

void Free_Key_Handlers() { globalHandlers.clear(); }

ControlCode Run_Menu_Item(const ObjectDef& object, uint16_t command) {
  const Menu menu(object);
  return menu.RunMembers(menu.IndexOf(command));
}

ControlCode Run_Menu_Entry(const ObjectDef& object, size_t position) {
  // Positions count from 1, so position 1 is index 0. Zero is refused first because the unsigned
  // subtraction would wrap round.
  return position == 0 ? ControlCode::NotHandled : Menu(object).RunMembers(position - 1);
}

ControlCode Run_Menu_Command(const ObjectDef& object, uint16_t command) {
  const Menu menu(object);
  const std::span<const MenuEntry> entries = menu.Entries();
  if (entries.empty()) return ControlCode::NotHandled;

  const size_t index = menu.IndexOf(command);
  // The size check must come first, since an unknown command gives an index one past the last
  // entry.
  const bool hasOwn = index < entries.size() && entries[index].procedure;
  // The owner's menu can't be null here, because a missing menu gives no entries and has already
  // returned.
  const CodeRef& procedure = hasOwn ? entries[index].procedure : menu.Owner().menu->procedure;
  if (!procedure) return ControlCode::NotHandled;
  Trace_Menu_Procedure(entries[hasOwn ? index : 0]);
  const ControlCode result = Run_Code(procedure, hasOwn ? EndTrace::On : EndTrace::Off);
  // Other results are folded into None, so that NotHandled from here means that no procedure was
  // found.
  return result == ControlCode::Retry ? result : ControlCode::None;
}

}  // namespace kiv
