// The launcher's few windows. Each does without a display in its own way.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kiv::runkiv {

// Whether Backspace, Escape or Ctrl+Enter is pressed in that time. At once false without a display.
bool Watch_For_Rollback_Key(std::chrono::milliseconds time);

// Asks until `accepts` is satisfied, and gives that text; empty when the user gives up. Without a
// display the codes are read from standard input.
std::string Run_Backstep_Dialog(const std::function<bool(std::string_view)>& accepts);

class Progress {
 public:
  virtual ~Progress() = default;
  virtual void Show_Progress_Text(std::string_view text) = 0;
  virtual void Step() = 0;
  // Keeps the window painted meanwhile.
  virtual void Pause(std::chrono::milliseconds time) = 0;
};

// Without a display nothing is shown.
std::unique_ptr<Progress> Open_Progress();

}  // namespace kiv::runkiv
