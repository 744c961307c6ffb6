// How a grid looks and behaves. Its owner fills these in, and then calls C_VARGRD::AdjustLayout.
#pragma once

#include "kiv/grid/model/cell.h"

namespace kiv {

struct ObjectDef;

enum class GridBand { Heading = 1, Footer = 2 };

// The rows of the two bands are numbered downwards from these, which are their last ones.
inline constexpr int kLastHeadingRow = -1;
inline constexpr int kLastFooterRow = -50;

constexpr int Last_Row_Of(GridBand band) {
  return band == GridBand::Heading ? kLastHeadingRow : kLastFooterRow;
}
constexpr GridBand Band_Of(int row) {
  return row <= kLastFooterRow ? GridBand::Footer : GridBand::Heading;
}

struct BandStyle {
  int rows = 0;
  int rowHeight = 0;  // 0 hides the band
  Colour text = 0;
  Colour back = 0;
  const NamedFont* font = nullptr;

  int Height() const { return rows * rowHeight; }
};

// It covers `columns` column numbers from `column`, of which those that are shown stand together.
struct HeadingCell {
  int topRow = kLastHeadingRow;
  int rows = 1;
  int column = 0;
  int columns = 1;
  std::string text;
  CellLook look;
  const ObjectDef* definition = nullptr;

  bool Covers(int atColumn, int atRow) const {
    return atColumn >= column && atColumn < column + columns && atRow >= topRow &&
           atRow < topRow + rows;
  }
};

// What a column's cells have unless they bring their own.
struct ColumnStyle {
  const ObjectDef* definition = nullptr;
  CellAlignment alignment = kCellLeft | kCellTop;
  Colour text = kColourUndefined;
  Colour back = kColourUndefined;
  GridPen bottomPen;
  GridPen rightPen;
  int groupLevel = 0;
  int maxLength = 0;  // of what is typed into it; 0 is no limit
  bool editable = false;
  bool fixedWidth = false;  // FitToWindow leaves it alone
  bool pinned = false;      // at the start of its segment, it cannot be dragged

  // A listed column has no place among the others: it lies over each row, here.
  bool listed = false;
  int listedLeft = 0;
  int listedWidth = 0;
};

struct ShownColumn {
  int column = 0;
  int width = 0;
  bool startsGroup = false;  // a separator stands before it
};

struct SegmentStyle {
  Colour evenRows = kColourUndefined;
  Colour oddRows = kColourUndefined;
  GridPen separator;
};

// In WholeRows there need be no current row, and a second click on it drops it.
enum class MultiSelectMode { Off = 0, Cells = 1, WholeRows = 2 };

struct SortImages {
  GridImages up;  // the alternate pair is for the active column
  GridImages down;
};

struct OutlineImages {
  GridImages collapsed;
  GridImages expanded;
  GridImages onlyRow;
  GridImages levelCollapsed;
  GridImages levelExpanded;
};

struct GridStyle {
  const NamedFont* font = nullptr;
  int rowHeight = 1;
  int scrollBarWidth = 0;
  BandStyle heading;
  BandStyle footer;
  std::array<SegmentStyle, kMaxSegments> segments;

  Colour text = 0;
  Colour back = 0;
  bool backIsSystemColour = false;
  Colour highlightText = kColourUndefined;
  Colour highlightBack = kColourUndefined;
  Colour line = 0;
  Colour bandLight = 0;
  Colour bandShadow = 0;
  Colour buttonLight = 0;
  Colour buttonShadow = 0;

  GridPen cellPen;  // under each cell
  GridPen focusPen;
  GridPen noFocusPen;
  GridPen lastRowPen;
  int groupLineMode = 0;  // 3 also replaces a cell's own pen under the last row of a key

  SortImages sortImages;
  OutlineImages outlineImages;

  bool framesCurrentCell = true;
  bool highlightsCurrentCell = false;
  bool highlightsCurrentRow = false;
  MultiSelectMode multiSelect = MultiSelectMode::Off;
  bool canScroll = true;
  bool hasDragCursors = false;
  bool followsNewRecords = false;
  int followIdleSeconds = 0;  // how long the user must have left the grid alone
};

}  // namespace kiv
