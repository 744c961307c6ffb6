// Variables that keep their values between runs, and snapshots of lists of variables.
// Interpreter thread only.
#pragma once

#include <string>
#include <string_view>

#include "qz/base/runtime_error.h"
#include "qz/program/code_ref.h"

namespace kiv {

struct ObjectDef;

// Reads "<programName>.prs" into the object's variables and offers it the "restored" event.
RuntimeError Restore_Persistents(const ObjectDef& object, std::string_view programName);

// Does nothing until a restore has begun. A failure keeps the old file.
RuntimeError Save_Persistents(const ObjectDef& object, std::string_view programName);

// The same for the start object. The restore happens once, however often it is asked for.
void Restore_Program_Persistents();
RuntimeError Save_Program_Persistents();
void Reset_Persistents();

// The present values of the variables of a persistent list.
std::string Persistents_To_Buffer(CodeRef list);

enum class RestoreMode { Assign, CheckOnly };

// Gives the list's variables the values of a snapshot. Answers whether it matched the list.
bool Restore_Persistents_From(CodeRef list, std::string_view snapshot,
                              RestoreMode mode = RestoreMode::Assign);
// The same for a snapshot inside a longer stream, which passes it.
bool Restore_Persistent_Values(CodeRef list, ByteReader& stream, RestoreMode mode);

}  // namespace kiv
