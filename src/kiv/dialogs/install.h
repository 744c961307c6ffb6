#pragma once

namespace kiv {

// Once a window has opened, message boxes are dialogs and tips are pop-ups. Until then both go to
// standard error.
void Install_Dialogs();

}  // namespace kiv
