// What record blocks need from the subsystems built on top of them. Each fills in its own members
// from its Install function. GUI thread only.
#pragma once

#include <functional>
#include <string>

namespace kiv {

class CVentanaControlBloque;

struct BlockHooks {
  // The button under the scroll bar, which shows only when this is set.
  std::function<void(CVentanaControlBloque&)> exportTable;

  // Remote files fetch no further pages while a segment is loading.
  std::function<void(bool on)> setRemotePaging;
};

inline BlockHooks& Block_Hooks() {
  static BlockHooks hooks;
  return hooks;
}

}  // namespace kiv
