// Running a band of the page engine: its procedures, its children and their default actions.
#pragma once

#include "qz/interpreter/control_code.h"
#include "qz/program/object_def.h"

namespace kiv::rz {

// The VISUALIZAR phase of the object and its descendants. Unlike in Run_Phase, a child's
// SIGUIENTE_OBJETO, or its ending with no code at all, lets the walk go on.
ControlCode Run_Band_Phase(const ObjectDef& band);

// The container whose child is being run; null while it is the band itself.
const ObjectDef* Current_Report_Object();

}  // namespace kiv::rz
