// Reading objects and procedures from the module files. Private to this library.
//
// A module is read whole at its first use and kept until it is forgotten, so a file that is being
// replaced never mixes two versions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qz/program/object_def.h"
#include "qz/program/procedure_def.h"

namespace kiv {

// Nothing when the module lacks the id. Every other failure is reported.
std::optional<ObjectDef> Load_Object_Record(ObjectId id);
std::optional<ProcedureDef> Load_Procedure_Record(ObjectId id);

void Forget_Module(ModuleNumber module);
void Forget_Modules();

// The file at a program path. A lost server is told to the host.
std::optional<std::string> Read_Application_File(std::string_view path);
// The same for the program file and the modules, which stay locked until Forget_Modules.
std::optional<std::string> Read_And_Hold(std::string_view path);

}  // namespace kiv
