#include "qz/program/modules.h"

#include <unordered_map>

#include "platform/file.h"
#include "qz/base/running_files.h"
#include "qz/program/format/module_file.h"
#include "qz/program/format/records.h"
#include "qz/program/program.h"
#include "qz/program/program_host.h"

namespace kiv {
namespace {

std::unordered_map<ModuleNumber, ModuleFile> modules;

std::string Module_Path(ModuleNumber module) { return Program_Dir_Path(Module_File_Name(module)); }

void Report_Bad_Module(ModuleNumber module) {
  Program_Host().RaiseError(RuntimeError::ModuleNotOpened, Module_Path(module));
}

const ModuleFile* Open_Module(ModuleNumber number) {
  if (const auto known = modules.find(number); known != modules.end()) return &known->second;
  auto bytes = Read_And_Hold(Module_Path(number));
  auto module = bytes ? ModuleFile::Parse(std::move(*bytes)) : std::nullopt;
  if (!module) {
    Report_Bad_Module(number);
    return nullptr;
  }
  return &modules.emplace(number, std::move(*module)).first->second;
}

std::optional<ByteReader> Load_Object_Module(ObjectId id) {
  if (id == 0 || !Program_Host().MayLoadObjects()) return std::nullopt;
  const ModuleFile* module = Open_Module(Module_Of(id));
  return module != nullptr ? module->Find(id) : std::nullopt;
}

}  // namespace

std::optional<ObjectDef> Load_Object_Record(ObjectId id) {
  auto entry = Load_Object_Module(id);
  if (!entry) return std::nullopt;
  entry->ZeroTerminated();  // its name, which the record repeats
  const auto record = Load_Record(*entry);
  auto object = record ? Decode_Object(*record) : std::nullopt;
  if (object) {
    object->id = id;
  } else {
    Report_Bad_Module(Module_Of(id));
  }
  return object;
}

std::optional<ProcedureDef> Load_Procedure_Record(ObjectId id) {
  auto entry = Load_Object_Module(id);
  if (!entry) return std::nullopt;
  const auto record = Load_Record(*entry);
  auto procedure = record ? Decode_Procedure(*record) : std::nullopt;
  if (procedure) {
    procedure->id = id;
  } else {
    Program_Host().RaiseError(RuntimeError::ProcedureUnreadable, {});
  }
  return procedure;
}

void Forget_Module(ModuleNumber module) { modules.erase(module); }

void Forget_Modules() {
  modules.clear();
  Release_Running_Files();
}

std::optional<std::string> Read_And_Hold(std::string_view path) {
  Hold_Running_File(Native_Path(path));
  return Read_Application_File(path);
}

std::optional<std::string> Read_Application_File(std::string_view path) {
  std::string bytes;
  const WinError error = Read_Whole_File(Native_Path(path), bytes);
  if (Is_Lost_Server(error)) Program_Host().ServerLost();
  if (Failed(error)) return std::nullopt;
  return bytes;
}

}  // namespace kiv
