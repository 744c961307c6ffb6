// Where this build keeps things.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace kiv::test {

fs::path Source_Directory();
fs::path Build_Directory();

// The built programs with their configuration. Shared by all tests: never write into it.
fs::path System_Directory();

// The names of the files that the build put there. It also holds what users' runs of the samples
// leave, such as their records, logs and crash dumps, which no test may take for the system's.
std::vector<std::string> System_Files();

// A built program copied to `to`, a file path, with the body that it loads from beside itself
// (NAME.so) when it has one. An existing copy stays.
void Copy_Program(std::string_view name, const fs::path& to);

}  // namespace kiv::test
