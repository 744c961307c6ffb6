// The standard events of program objects, and their default actions. Interpreter thread only.
#pragma once

#include "qz/interpreter/control_code.h"
#include "qz/interpreter/run.h"
#include "qz/program/object_def.h"

namespace kiv {

// Runs the object's members for the phase, children included; without any, its default action.
ControlCode Run_Phase(Phase phase, const ObjectDef& object, bool after = false);

// Runs the object's entries for the phases in the range, in the order of its list.
void Run_Object_Phases(ObjectId object, Phase first, Phase last);

ControlCode Call_Phase_Action(Phase phase, const ObjectDef& object);

// Runs a procedure member: the code that it holds, or the procedure of its number.
ControlCode Run_Member(const MemberRef& member, EndTrace trace);

// At shut-down: those closing phases of the start object that have not run.
void Run_Closing_Phases();

}  // namespace kiv
