#include "qz/program/object_registry.h"

#include <set>
#include <unordered_map>

#include "platform/paths.h"
#include "qz/program/format/module_file.h"
#include "qz/program/modules.h"
#include "qz/program/program.h"
#include "qz/program/program_host.h"

namespace kiv {
namespace {

struct Registry {
  std::unordered_map<ObjectId, ObjectId> aliases;
  std::unordered_map<ObjectId, ObjectPtr> objects;
  std::unordered_map<ObjectId, ProcedurePtr> procedures;
  std::set<ModuleNumber> marked;
};

Registry registry;

// A failure is not remembered, so the next request tries again.
template <typename Pointer, typename Load>
Pointer Find_Or_Load(std::unordered_map<ObjectId, Pointer>& loaded, ObjectId id, Load load) {
  if (const auto found = loaded.find(id); found != loaded.end()) return found->second;
  auto definition = load(id);
  if (!definition) return nullptr;
  return loaded[id] = std::make_shared<typename Pointer::element_type>(std::move(*definition));
}

bool Is_In_Program_Directory(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : ".";
  std::error_code ignored;
  return fs::equivalent(folder, Native_Path(Program_Dir_Path(".")), ignored);
}

}  // namespace

ObjectPtr Get_Object_Def(ObjectId id) {
  return Find_Or_Load(registry.objects, Resolve_Alias(id), Load_Object_Record);
}

ObjectPtr Get_Object_Def_By_Name(std::string_view name) {
  const ObjectId id = Find_Object_Id(name);
  return id != 0 ? Get_Object_Def(id) : nullptr;
}

ObjectPtr Find_Loaded_Object(ObjectId id) {
  const auto found = registry.objects.find(Resolve_Alias(id));
  return found != registry.objects.end() ? found->second : nullptr;
}

ProcedurePtr Get_Procedure_Code(ObjectId id) {
  return Find_Or_Load(registry.procedures, id, Load_Procedure_Record);
}

ObjectPtr Member_Def(const MemberRef& member) {
  return member.child ? member.child : Get_Object_Def(member.id);
}

std::vector<ObjectPtr> Child_Defs(const ObjectDef& object, Phase phase) {
  std::vector<ObjectPtr> children;
  const PhaseEntry* entry = object.FindPhase(phase);
  if (entry == nullptr) return children;
  for (const MemberRef& member : entry->members) {
    if (member.kind != MemberKind::Child) continue;
    if (ObjectPtr child = Member_Def(member)) children.push_back(std::move(child));
  }
  return children;
}

void Set_Object_Alias(ObjectId id, ObjectId target) {
  if (id == target) {
    registry.aliases.erase(id);
  } else {
    registry.aliases[id] = target;
  }
}

ObjectId Resolve_Alias(ObjectId id) {
  const auto found = registry.aliases.find(id);
  return found != registry.aliases.end() ? found->second : id;
}

void Register_Object(ObjectPtr object) {
  const ObjectId id = object->id;
  registry.objects[id] = std::move(object);
}

void Drop_Module_File(std::string_view path) {
  const fs::path file = Native_Path(path);
  const ModuleNumber module = Module_Of_File_Name(file.filename().native());
  if (module != 0 && Is_In_Program_Directory(file)) Program_Host().CloseWindowsOfModule(module);
}

void Mark_Module_Reload(ModuleNumber module) { registry.marked.insert(module); }

void Release_Marked_Objects() {
  const auto isMarked = [](const auto& entry) {
    return registry.marked.contains(Module_Of(entry.first));
  };
  std::erase_if(registry.objects, isMarked);
  std::erase_if(registry.procedures, isMarked);
  for (ModuleNumber module : registry.marked) Forget_Module(module);
  registry.marked.clear();
}

void Free_Registry() { registry = {}; }

}  // namespace kiv
