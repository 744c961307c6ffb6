/*
 * Connects message boxes, tips and the beeper to the hooks of the lower layers, and has the tips
 * destroyed at shutdown.
 */
#include "kiv/dialogs/install.h"

#include <QApplication>

#include "kiv/dialogs/message_dialog.h"
#include "kiv/dialogs/tips.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/toolkit/toolkit.h"
#include "qz/base/message_box.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {

void Install_Dialogs() {
  Present_Boxes_As_Dialogs();
  Form_Hooks().hideTips = Hide_Tips;
  // Deferred, so showTip and the beeper stay unchanged until the toolkit starts.
  When_Toolkit_Starts([] {
    Window_Hooks().showTip = Show_Tip_Message;
    Set_Beeper([] {
      if (Toolkit_Is_Running()) QApplication::beep();
    });
  });
  On_Shutdown(ShutdownStep::AfterClosingPhases, Destroy_Tips);
}

}  // namespace kiv
