// A private X server with a window manager, for what the offscreen platform cannot show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/children.h"

namespace kiv::test {

class XDesktop {
 public:
  // Returns when windows are being managed. Throws when that does not happen.
  XDesktop();

  // "DISPLAY=:n", for a command's environment.
  const std::string& Setting() const { return setting_; }

  // Runs an X client such as xdotool or xprop, and gives what it wrote.
  std::string Run(const std::string& program, std::vector<std::string> arguments) const;

  // The id of the visible window with exactly this title; empty when there is none.
  std::string FindWindow(const std::string& title) const;
  // Throws when it does not appear.
  std::string AwaitWindow(const std::string& title) const;
  std::string ActiveWindow() const;

 private:
  Child server_;
  std::string setting_;
  std::optional<Child> windowManager_;
};

}  // namespace kiv::test
