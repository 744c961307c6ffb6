// The door to the financial function library. Interpreter thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/base/runtime_error.h"

namespace kiv {

// The export reads `byteCount` bytes of values and leaves its result in the first. The library is
// loaded by the first call and never again: once that has failed, or the library was released,
// every call answers LibraryFunctionNotFound, as does one for a name that it does not export.
RuntimeError Call_Library_Function(std::string_view libraryPath, const std::string& name,
                                   uint16_t byteCount, double* values);

void Release_Financial_Library();

}  // namespace kiv
