// The controls that statements can name by a label number. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kiv/toolkit/window_handle.h"

namespace kiv {

struct DisplayBinding {
  static constexpr int kPlainControl = -1;

  int32_t label = 0;
  WindowHandle window = WindowHandle::None;
  int part = kPlainControl;                 // from 0: a segment or a column of a grid
  WindowHandle owner = WindowHandle::None;  // the form
  int64_t context = 0;                      // the control's own; comes back with its requests
  const bool* live = nullptr;               // while false, the binding does not count

  // The overload guard of refresh requests.
  int fastRefreshes = 0;
  double lastRefreshSeconds = 0;

  bool IsLive() const { return live == nullptr || *live; }
};

using DisplayBindingPtr = std::shared_ptr<DisplayBinding>;

DisplayBindingPtr Bind_Display(const DisplayBinding& binding);
// Null, and one that is unbound already, are ignored.
void Unbind_Display(const DisplayBindingPtr& binding);
void Unbind_Display_Hwnd(WindowHandle window);
// Those of every control of a form.
void Unbind_Displays_Of(WindowHandle owner);

enum class BindingSort { Plain, Part };

// The first live one of the sort; else the last live one of the other; else null.
DisplayBindingPtr Find_Display_Binding(int32_t label, BindingSort wanted = BindingSort::Plain);

// Live or not, in the order in which they were bound.
std::vector<DisplayBindingPtr> Display_Bindings_Of(int32_t label);

using BindingListener = std::function<void(const DisplayBinding&)>;
void On_Display_Bound(BindingListener listener);
void On_Display_Unbound(BindingListener listener);

}  // namespace kiv
