// Calls a procedure of an outside library that takes one pointer. For one thread at a time.
#pragma once

#include <optional>
#include <string>

namespace kiv {

// Answers the procedure's own result; nothing when it or its library is missing, and the next call
// then tries again. The library stays loaded until a call to another one succeeds.
std::optional<int> Call_Library_Proc_Cached(const std::string& library,
                                            const std::string& procedure, void* argument);

}  // namespace kiv
