// An ordered set of windows, numbered from 1.
#pragma once

#include <algorithm>
#include <vector>

#include "kiv/toolkit/window_handle.h"

namespace kiv {

class ActivationOrder {
 public:
  // Both move a window that is entered already.
  void Add(WindowHandle window) {
    Remove(window);
    windows_.push_back(window);
  }
  void AddFirst(WindowHandle window) {
    Remove(window);
    windows_.insert(windows_.begin(), window);
  }
  void Remove(WindowHandle window) { std::erase(windows_, window); }

  // 0 when it is absent.
  int Lookup(WindowHandle window) const {
    const auto found = std::ranges::find(windows_, window);
    return found == windows_.end() ? 0 : static_cast<int>(found - windows_.begin()) + 1;
  }
  WindowHandle First() const { return windows_.empty() ? WindowHandle::None : windows_.front(); }
  const std::vector<WindowHandle>& Windows() const { return windows_; }

 private:
  std::vector<WindowHandle> windows_;
};

// The forms, the most recently activated first.
ActivationOrder& Activation_Order();

// The forms that stay above the program's ordinary ones, the highest last.
ActivationOrder& Z_Order_Group();

}  // namespace kiv
