// What the run-time's own dialogs share. GUI thread only, after Start_Toolkit.
#pragma once

#include "kiv/toolkit/message_target.h"

namespace kiv {

// Shows a top-level window over the active one, with its icon, and blocks the program's windows
// until End_Modal; when the window manager minimises it, it comes back with its owner. The dialog
// is hidden again, but destroying it is the caller's business.
void Run_Dialog(MessageTarget& dialog);

// For OnDialogKey of a dialog made of MessageTargets: Tab and the arrows move the focus, a letter
// reaches its mnemonic, Enter clicks the focused button or posts OK, and Escape posts Cancel.
bool Handle_Dialog_Key(MessageTarget& dialog, const KeyStroke& stroke, MessageTarget& focus);

}  // namespace kiv
