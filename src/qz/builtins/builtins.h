// The built-in functions that need no window, report or network (docs/functions.md).
#pragma once

namespace kiv {

// All the families below.
void Install_Builtins();

void Install_Text_Builtins();

}  // namespace kiv
