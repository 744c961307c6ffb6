// Drawing one cell.
#pragma once

#include "kiv/grid/vargrd.h"

namespace kiv {

inline constexpr int kSpinWidth = 12;
inline constexpr int kCellPadding = 3;

struct CellState {
  bool highlighted = false;
  bool hovered = false;
};

// Its text, image, spin and sort mark, without background or lines.
void Paint_Cell_Content(QPainter& painter, const Rect& rect, const ShownCell& cell, CellState state,
                        const GridStyle& style);
// Along the inside of the right and the bottom edge, in `usual` where the cell has no pen.
void Paint_Cell_Lines(QPainter& painter, const Rect& rect, const CellLook& look, Colour usual);
// One rectangle inside the other, as many as the pen is wide.
void Paint_Frame(QPainter& painter, const Rect& rect, const GridPen& pen);

Rect Sort_Mark_Rect(const Rect& cell, CellAlignment alignment);

}  // namespace kiv
