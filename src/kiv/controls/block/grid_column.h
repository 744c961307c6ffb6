// A column of a record block, as layouts store it and the column chooser offers it.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "kiv/grid/model/cell.h"

namespace kiv {

enum class ColumnState { Optional = 0, Hidden = 1, Fixed = 2 };

// What the button above the scroll bar does. Any but Dialog also makes a layout follow the design.
enum class ChooserMode { Dialog = 0, None = 1, Switch = 2, DialogOverDesign = 3 };

struct GridColumn {
  std::string name;
  std::string caption;
  int width = 0;
  std::string color;
  ColumnState state = ColumnState::Optional;
  int segment = 0;
  int position = 0;  // its column number in the grid
  bool select_default = false;
  CellAlignment hor_alignment = 0;
  CellAlignment ver_alignment = 0;
  bool col_segment = false;  // a separator follows it
  bool movable = false;

  bool IsShownByDefault() const {
    return state == ColumnState::Fixed || (state == ColumnState::Optional && select_default);
  }
  friend bool operator==(const GridColumn&, const GridColumn&) = default;
};

using GridColumns = std::vector<GridColumn>;
// Sets of column numbers that stay together.
using ColumnGroups = std::vector<std::set<int>>;

}  // namespace kiv
