// The one place where the subsystems of the main program are joined.
#pragma once

namespace kiv {

// Registers every statement, built-in function, hook and start-up step. Nothing runs yet.
void Install_Subsystems();

}  // namespace kiv
