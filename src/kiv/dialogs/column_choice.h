// What the column chooser decides, without its window: the selected and the available columns in
// order, and how adding, removing and moving one keeps the columns of a group together.
//
// Columns are told apart by their position (their number in the grid), never by caption, so two
// columns with one caption can both be chosen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kiv/controls/block/grid_column.h"

namespace kiv {

// True when one group holds a and b, and also c when c is not negative.
bool Column_Groups_Contain(const ColumnGroups& groups, int a, int b, int c = -1);

inline constexpr std::string_view kLongSeparator =
    "_______________________________________________________________________";
inline constexpr std::string_view kShortSeparator = "_______________";

// A row of one of the two lists: a column, or a line between groups.
struct ChoiceRow {
  int position = -1;  // -1 on a separator
  bool longSeparator = false;
  bool IsSeparator() const { return position < 0; }
};

class ColumnChoice {
 public:
  ColumnChoice(GridColumns base, GridColumns opening, ColumnGroups groups);

  // Back to the opening selection.
  void Restart();
  // Makes these the opening selection, and restarts.
  void SetOpening(GridColumns opening);
  const GridColumns& Opening() const { return opening_; }

  std::vector<ChoiceRow> SelectedRows() const { return RowsOf(selected_); }
  std::vector<ChoiceRow> AvailableRows() const { return RowsOf(available_); }
  const std::vector<int>& SelectedOrder() const { return selected_; }
  bool IsSelected(int position) const;
  // The column of the design at that position; nullptr when there is none.
  const GridColumn* Column(int position) const;
  // The caption it shows; empty when the design has no such column.
  std::string Caption(int position) const;
  bool IsFixed(int position) const;
  bool IsMovable(int position) const;

  // Each answers false when it changes nothing.
  bool Add(int position);
  bool Remove(int position);
  // step -1 moves up, +1 down; the column's group mates go with it.
  bool Move(int position, int step);

  // The selection in display order: the opening record of each column, else its design record;
  // with resetWidths, each with the design's width.
  GridColumns Result(bool resetWidths) const;

 private:
  std::vector<ChoiceRow> RowsOf(const std::vector<int>& order) const;
  std::optional<ChoiceRow> SeparatorBetween(int a, int b) const;
  bool ShareGroup(int a, int b) const;
  std::vector<size_t> MatesOf(int position) const;
  void PlaceAfterNeighbour(int position);
  void Regroup(int position, const std::vector<size_t>& mates);
  std::optional<size_t> AvailableIndex(int position) const;
  std::optional<size_t> SelectedIndex(int position) const;

  GridColumns base_;
  GridColumns opening_;
  ColumnGroups groups_;
  std::vector<int> selected_;
  std::vector<int> available_;
};

}  // namespace kiv
