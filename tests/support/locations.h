// Where this build keeps things.
#pragma once

#include "platform/paths.h"

namespace kiv::test {

fs::path Source_Directory();
fs::path Build_Directory();

// The built programs with their configuration. Shared by all tests: never write into it.
fs::path System_Directory();

}  // namespace kiv::test
