// What a form's two tips share: a pop-up that never takes the focus, and the rule that places it.
#pragma once

#include <QWidget>

#include "kiv/toolkit/message_target.h"

namespace kiv {

class TipWindow : public QWidget, public MessageTarget {
 protected:
  TipWindow();

  void ShowAt(const Rect& wanted, const Rect& tool);
  void PaintBorder(QPainter& painter) const;
};

// On the screen; empty while the window is dead or does not show.
Rect Tool_Rect(WindowHandle window);

// Moves a tip as little as brings it onto the monitor.
Rect Keep_On_Monitor(const Rect& tip, const Rect& monitor);

}  // namespace kiv
