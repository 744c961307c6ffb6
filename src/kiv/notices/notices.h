// Message boxes for the small programs around the run-time, which have no windows of their own.
// Without a display the text goes to standard error and a question takes its default, No.
#pragma once

#include <chrono>
#include <string_view>

#include "qz/base/message_box.h"

class QDialog;
class QString;

namespace kiv::notices {

// Starts Qt on first use. False when there is no display, or it cannot be opened.
bool Start_Windows();

// Starts Qt for fonts and printing alone, unless it runs already. No window can be shown after it.
void Start_Without_Windows();

QString Qt_Text(std::string_view ansi);

// Runs the dialog's loop, as exec does. A signal that asks the program to end
// (platform/end_signals.h) rejects it as Escape would: nobody may be there to answer it, and the
// end must not wait for that. A window manager that minimises the dialog sees it come back
// (kept_shown.h). The boxes below run so.
int Exec_Until_End_Signal(QDialog& dialog);

void Tell(std::string_view caption, std::string_view text, BoxIcon icon,
          std::string_view button = "OK");

// The same, but the box closes by itself when nobody answers it in time.
void Tell_For(std::chrono::milliseconds limit, std::string_view caption, std::string_view text,
              BoxIcon icon);

// With the buttons "&Si" and "&No".
bool Ask(std::string_view caption, std::string_view text, BoxIcon icon);

}  // namespace kiv::notices
