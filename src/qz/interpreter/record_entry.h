// The default actions of the phases that enter, change and delete records of an object's bound
// file.
#pragma once

#include "qz/interpreter/control_code.h"
#include "qz/interpreter/hooks.h"
#include "qz/program/object_def.h"

namespace kiv {

// `phase` is Append, Insert, Modify or Delete.
ControlCode Run_Record_Entry(Phase phase, const ObjectDef& object);

// Through the window layer; without one it is an error.
void Run_Object_Window(const ObjectDef& object, WindowMode mode);

}  // namespace kiv
