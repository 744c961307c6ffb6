// A private X server with a window manager, for what the offscreen platform cannot show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/children.h"
#include "support/scratch.h"

namespace kiv::test {

class XDesktop {
 public:
  // Returns when windows are being managed. Throws when that does not happen.
  XDesktop();
  // The server removes its socket and lock in /tmp, which a killed one would leave.
  ~XDesktop();

  // "DISPLAY=:n", for a command's environment.
  const std::string& Setting() const { return setting_; }

  // Runs an X client such as xdotool or xprop, and gives what it wrote.
  std::string Run(const std::string& program, std::vector<std::string> arguments) const;

  // The id of the visible window with exactly this title; empty when there is none.
  std::string FindWindow(const std::string& title) const;
  // Throws when it does not appear.
  std::string AwaitWindow(const std::string& title,
                          std::chrono::milliseconds limit = kPatience) const;
  std::string ActiveWindow() const;

  // What the screen shows of the window, as rows of 0xRRGGBB pixels. Empty when it is not mapped.
  struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const Picture&) const = default;
  };
  Picture Capture(const std::string& window) const;
  // The window manager's frame around the window, with its title bar.
  std::string FrameOf(const std::string& window) const;

 private:
  TempDirectory frameFolder_;
  Child server_;
  std::string setting_;
  std::optional<Child> windowManager_;
};

}  // namespace kiv::test
