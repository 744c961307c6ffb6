#pragma once

#include <cstdint>

namespace kiv {

// Names a window to programs, other threads and other processes. A number is never used twice,
// so the handle of a destroyed window is harmless.
enum class WindowHandle : uint32_t { None = 0 };

// GUI thread only. Ask again after anything that can run a procedure.
bool Is_Alive(WindowHandle window);

// A handle as it travels in a message parameter or a program's variable, and back.
constexpr int64_t Handle_Number(WindowHandle window) { return static_cast<uint32_t>(window); }
constexpr WindowHandle Handle_From(int64_t number) {
  return static_cast<WindowHandle>(static_cast<uint32_t>(number));
}

}  // namespace kiv
