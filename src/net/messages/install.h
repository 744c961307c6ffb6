#pragma once

#include "qz/base/runtime_error.h"

namespace kiv {

// Registers the network's statements, built-in functions and hooks, and joins start-up and
// shut-down.
void Install_Network();

// Starts the network if the program declares its use and it is not running.
RuntimeError Start_Program_Network();

}  // namespace kiv
