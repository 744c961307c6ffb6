// The objects and procedures of the code modules, loaded at their first use.
//
// Interpreter's thread only. A lookup answers null for what cannot be loaded; a module that cannot
// be opened (3001) and an unreadable procedure (3134) are reported, anything else is the caller's
// to raise.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "qz/program/numbers.h"
#include "qz/program/object_def.h"

namespace kiv {

struct ProcedureDef;
using ProcedurePtr = std::shared_ptr<const ProcedureDef>;

ObjectPtr Get_Object_Def(ObjectId id);
ObjectPtr Get_Object_Def_By_Name(std::string_view name);
// Never touches the disk.
ObjectPtr Find_Loaded_Object(ObjectId id);
// Aliases do not apply to procedures.
ProcedurePtr Get_Procedure_Code(ObjectId id);

// The object of a child member.
ObjectPtr Member_Def(const MemberRef& member);
// The children of a phase that can be loaded, in order. A damaged program can make an object its
// own descendant, so bound the depth of a recursive walk by kMaxObjectDepth.
std::vector<ObjectPtr> Child_Defs(const ObjectDef& object, Phase phase = Phase::Display);
inline constexpr int kMaxObjectDepth = 32;

// From now on `id` stands for `target`, in a single step; giving the same id twice ends that.
void Set_Object_Alias(ObjectId id, ObjectId target);
ObjectId Resolve_Alias(ObjectId id);

// Enters an object that was made in memory.
void Register_Object(ObjectPtr object);

// To be told of every file that a transfer has written. When it is one of the program's modules,
// ProgramHost::CloseWindowsOfModule starts the two steps below.
void Drop_Module_File(std::string_view path);
void Mark_Module_Reload(ModuleNumber module);
// What was marked is loaded again at its next use. The old definitions last while anyone holds
// them.
void Release_Marked_Objects();

void Free_Registry();

}  // namespace kiv
