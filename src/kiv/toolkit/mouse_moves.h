// The pointer's moves that wait behind a long click handler. Replayed once it ends, they would
// light up and tip whatever the pointer crossed meanwhile. GUI thread only.
#pragma once

namespace kiv {

// Marks the run of a click's handler; runs may nest. Each click drops the moves queued until the
// first time that some were there to drop.
class ClickRunning {
 public:
  ClickRunning();
  ~ClickRunning();
  ClickRunning(const ClickRunning&) = delete;
  ClickRunning& operator=(const ClickRunning&) = delete;
};

// While a click's handler runs, drops the mouse moves that are queued: those posted as messages and
// Qt's. Once it has dropped some, it does nothing until the next click, so that the moves made
// later in the handler reach the form when it ends. The window system keeps only the last of the
// moves it holds.
void Flush_Mouse_Moves();

}  // namespace kiv
