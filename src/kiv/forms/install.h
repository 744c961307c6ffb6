#pragma once

namespace kiv {

// Joins the forms to the interpreter: its window hooks, start-up and shut-down. Qt does not start
// until a window opens.
void Install_Forms();

}  // namespace kiv
