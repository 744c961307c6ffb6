// The pointer's moves that wait behind a long click handler. Replayed once it ends, they would
// light up and tip whatever the pointer crossed meanwhile. GUI thread only.
#pragma once

namespace kiv {

// Marks the run of a click's handler; runs may nest.
class ClickRunning {
 public:
  ClickRunning();
  ~ClickRunning();
  ClickRunning(const ClickRunning&) = delete;
  ClickRunning& operator=(const ClickRunning&) = delete;
};

// While a click's handler runs, drops the mouse moves that are queued: those posted as messages and
// Qt's. Otherwise it does nothing. The window system keeps only the last of the moves it holds.
void Flush_Mouse_Moves();

}  // namespace kiv
