// The grid's own pictures, for programs whose library has none of the name. They are drawn, not
// stored, so they stay sharp on dense screens.
#pragma once

#include "kiv/grid/model/cell.h"

namespace kiv {

enum class GridPicture {
  Export,
  ChooseColumns,
  MoreColumns,
  FewerColumns,
  SortUp,
  SortDown,
  ActiveSortUp,
  ActiveSortDown,
  Collapsed,
  Expanded,
  OnlyRow,
  // The arrows on the rows of the column chooser.
  ColumnUp,
  ColumnDown,
  ColumnAdd,
  ColumnRemove,
};

GridImage Grid_Picture(GridPicture picture, bool hovered);

}  // namespace kiv
