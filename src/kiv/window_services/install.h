#pragma once

namespace kiv {

// The window statements, and the interpreter's hooks that reach windows by title, label or module.
void Install_Window_Services();

}  // namespace kiv
