// What record blocks need from the subsystems built on top of them. Each fills in its own members
// from its Install function. GUI thread only.
#pragma once

#include <functional>
#include <string>

namespace kiv {

class CVentanaControlBloque;

struct BlockHooks {
  // Stored layouts. Restoring replaces SelectedColumns(), which holds the default ones; saving is
  // for a block that ends after its columns were resized.
  std::function<void(CVentanaControlBloque&)> restoreLayout;
  std::function<void(CVentanaControlBloque&)> saveLayout;
  // The button above the scroll bar was pressed; a column was dragged onto another.
  std::function<void(CVentanaControlBloque&, const std::string& caption)> selectColumns;
  std::function<void(CVentanaControlBloque&, int fromPosition, int toPosition)> moveColumn;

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
