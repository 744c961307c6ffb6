/*
 * Keeps two lists of column positions, the selected and the available, and edits the selected one
 * so that grouped columns stay near each other. Restart rebuilds both, the available list from the
 * design and the selected list from the opening columns; between restarts only the selected list
 * changes. The steps of adding a column pass around indices into that list, which hold only until
 * it is next altered. Result turns the positions back into full column records.
 */
#include "kiv/dialogs/column_choice.h"

#include <algorithm>
#include <set>

namespace kiv {
namespace {

// Farther than any two columns of a grid can be; a mate at least this far is no neighbour.
constexpr int kNoNearMate = 120;
// Where a column goes when none of its mates is near.
constexpr size_t kBesideFirstColumn = 1;

// Keeps the order of the records, which is the display order, and leaves hidden columns out.
std::vector<int> Positions_Of(const GridColumns& columns) {
  std::vector<int> order;
  for (const GridColumn& column : columns) {
    if (column.state != ColumnState::Hidden) order.push_back(column.position);
  }
  return order;
}

const GridColumn* Find_Position(const GridColumns& columns, int position) {
  const auto found = std::ranges::find(columns, position, &GridColumn::position);
  return found == columns.end() ? nullptr : &*found;
}

// An index past the end appends, so callers may ask for a fixed place even in an empty list.
void Insert_At(std::vector<int>& order, size_t index, int position) {
  order.insert(order.begin() + static_cast<ptrdiff_t>(std::min(index, order.size())), position);
}

}  // namespace

bool Column_Groups_Contain(const ColumnGroups& groups, int a, int b, int c) {
  return std::ranges::any_of(groups, [&](const std::set<int>& group) {
    return group.contains(a) && group.contains(b) && (c < 0 || group.contains(c));
  });
}

ColumnChoice::ColumnChoice(GridColumns base, GridColumns opening, ColumnGroups groups)
    : base_(std::move(base)), opening_(std::move(opening)), groups_(std::move(groups)) {
  Restart();
}

void ColumnChoice::Restart() {
  selected_ = Positions_Of(opening_);
  available_ = Positions_Of(base_);
}

void ColumnChoice::SetOpening(GridColumns opening) {
  opening_ = std::move(opening);
  Restart();
}

const GridColumn* ColumnChoice::Column(int position) const {
  return Find_Position(base_, position);
}

std::string ColumnChoice::Caption(int position) const {
  const GridColumn* column = Column(position);
  return column ? column->caption : std::string();
}

bool ColumnChoice::IsFixed(int position) const {
  const GridColumn* column = Column(position);
  return column && column->state == ColumnState::Fixed;
}

bool ColumnChoice::IsMovable(int position) const {
  const GridColumn* column = Column(position);
  return column && column->movable;
}

bool ColumnChoice::IsSelected(int position) const { return SelectedIndex(position).has_value(); }

std::optional<size_t> ColumnChoice::SelectedIndex(int position) const {
  const auto found = std::ranges::find(selected_, position);
  if (found == selected_.end()) return std::nullopt;
  return static_cast<size_t>(found - selected_.begin());
}

std::optional<size_t> ColumnChoice::AvailableIndex(int position) const {
  const auto found = std::ranges::find(available_, position);
  if (found == available_.end()) return std::nullopt;
  return static_cast<size_t>(found - available_.begin());
}

bool ColumnChoice::ShareGroup(int a, int b) const { return Column_Groups_Contain(groups_, a, b); }

// The first group that parts the two decides: a short line inside a larger group, else a long one.
std::optional<ChoiceRow> ColumnChoice::SeparatorBetween(int a, int b) const {
  // With the groups {1,2,3} and {1,2}, columns 2 and 3 are parted by the second group but share
  // the first, so the line is short. Columns 3 and 4 are parted by the first and share none, so it
  // is long.
  for (const std::set<int>& group : groups_) {
    if (group.contains(a) == group.contains(b)) continue;
    return ChoiceRow{.longSeparator = !ShareGroup(a, b)};
  }
  return std::nullopt;
}

std::vector<ChoiceRow> ColumnChoice::RowsOf(const std::vector<int>& order) const {
  std::vector<ChoiceRow> rows;
  for (size_t i = 0; i < order.size(); ++i) {
    rows.push_back({.position = order[i]});
    // A line stands only between two columns, never after the last.
    if (i + 1 == order.size()) break;
    if (const auto separator = SeparatorBetween(order[i], order[i + 1])) rows.push_back(*separator);
  }
  return rows;
}

// The selected entries joined to the column through groups, directly or through one another.
std::vector<size_t> ColumnChoice::MatesOf(int position) const {
  // Holds indices into selected_, and also marks what has been visited, which ends the search when
  // groups form a circle. With the groups {1,2} and {2,3} and columns 2 and 3 selected, column 1
  // finds 2 directly and 3 through 2. A selected column that belongs to a group finds itself too;
  // one without a group gets an empty result.
  std::vector<size_t> mates;
  std::vector<int> examine{position};
  while (!examine.empty()) {
    const int column = examine.back();
    examine.pop_back();
    for (size_t k = 0; k < selected_.size(); ++k) {
      if (std::ranges::find(mates, k) != mates.end() || !ShareGroup(selected_[k], column)) continue;
      mates.push_back(k);
      examine.push_back(selected_[k]);
    }
  }
  // Callers rely on ascending order: the last entry is the end of the mates, and erasing runs
  // backwards from it.
  std::ranges::sort(mates);
  return mates;
}

// After the nearest column above it in the available list that is selected, past that column's
// group mates; first when none is.
void ColumnChoice::PlaceAfterNeighbour(int position) {
  const size_t from = AvailableIndex(position).value_or(0);
  // Tests before it decrements, so the unsigned index covers from - 1 down to 0 and a column at
  // the top of the list skips the loop.
  for (size_t q = from; q-- > 0;) {
    const std::optional<size_t> shown = SelectedIndex(available_[q]);
    if (!shown) continue;
    const std::vector<size_t> mates = MatesOf(available_[q]);
    // With 1 to 5 available, 1 and 3 selected and no groups, column 4 finds 3 at index 1 and goes
    // in at index 2.
    return Insert_At(selected_, (mates.empty() ? *shown : mates.back()) + 1, position);
  }
  Insert_At(selected_, 0, position);
}

// The mates leave the selection and come back with the new column, in column order.
void ColumnChoice::Regroup(int position, const std::vector<size_t>& mates) {
  std::vector<int> gathered{position};
  // The positions are read before anything is erased, since the indices mean nothing afterwards.
  for (const size_t k : mates) gathered.push_back(selected_[k]);
  // From the highest index down, so that each erasure leaves the remaining indices valid.
  for (auto k = mates.rbegin(); k != mates.rend(); ++k)
    selected_.erase(selected_.begin() + static_cast<ptrdiff_t>(*k));
  std::ranges::sort(gathered);
  // Lowest position first: each column put back can then serve as the neighbour of the ones that
  // follow.
  for (const int column : gathered) PlaceAfterNeighbour(column);
}

bool ColumnChoice::Add(int position) {
  if (IsSelected(position) || !AvailableIndex(position)) return false;
  const std::vector<size_t> mates = MatesOf(position);
  if (mates.empty()) {
    PlaceAfterNeighbour(position);
    return true;
  }
  // True when some group holds a part of the mates but not all of them. With the groups {1,2,3}
  // and {1,2} and columns 2 and 3 selected, adding 1 finds both as mates, yet {1,2} holds only one
  // of them. One insertion beside the nearest mate might then break up the inner group, so all are
  // placed anew.
  const bool split = std::ranges::any_of(groups_, [&](const std::set<int>& group) {
    const auto held =
        std::ranges::count_if(mates, [&](size_t k) { return group.contains(selected_[k]); });
    return held > 0 && held < std::ssize(mates);
  });
  if (split) {
    Regroup(position, mates);
    return true;
  }
  // Beside the mate nearest in column number; after it when the new column comes later.
  int best = kNoNearMate;
  std::optional<size_t> at;
  for (const size_t k : mates) {
    const int mate = selected_[k];
    // Doubled, plus 1 for a mate that comes later, so an equal distance favours the earlier mate:
    // for column 5, mate 4 scores 2 and mate 6 scores 3, and 5 goes in after 4. In this measure a
    // mate 60 numbers away already reaches kNoNearMate.
    const int distance = position >= mate ? 2 * (position - mate) : 2 * (mate - position) + 1;
    if (distance >= best) continue;
    best = distance;
    at = position >= mate ? k + 1 : k;
  }
  Insert_At(selected_, at.value_or(kBesideFirstColumn), position);
  return true;
}

bool ColumnChoice::Remove(int position) {
  const std::optional<size_t> index = SelectedIndex(position);
  if (!index || IsFixed(position)) return false;
  selected_.erase(selected_.begin() + static_cast<ptrdiff_t>(*index));
  return true;
}

bool ColumnChoice::Move(int position, int step) {
  const std::optional<size_t> found = SelectedIndex(position);
  if (!found || !IsMovable(position) || (step != -1 && step != 1)) return false;
  const auto count = std::ssize(selected_);
  const auto i = static_cast<ptrdiff_t>(*found);
  const ptrdiff_t t = i + step;
  if (t < 0 || t >= count) return false;

  // A block grows while one group holds its next entry, the entry before that, and the other
  // block's first entry.
  auto blockFrom = [&](ptrdiff_t first, ptrdiff_t direction, ptrdiff_t other) {
    ptrdiff_t last = first;
    for (ptrdiff_t next = first + direction; next >= 0 && next < count; next += direction) {
      if (!Column_Groups_Contain(groups_, selected_[next], selected_[last], selected_[other]))
        break;
      last = next;
    }
    return std::pair{std::min(first, last), std::max(first, last)};
  };
  const auto [movingLow, movingHigh] = blockFrom(i, -step, t);
  const auto [targetLow, targetHigh] = blockFrom(t, step, i);

  const auto begin = selected_.begin();
  std::vector<int> moving(begin + movingLow, begin + movingHigh + 1);
  std::vector<int> target(begin + targetLow, begin + targetHigh + 1);
  // The two blocks touch, because each grows away from the other. Writing them back in exchanged
  // order from the lower start therefore fills exactly the span they held: in 1, 2, 3 without
  // groups, moving 3 up gives 1, 3, 2. Both are copies, as the first write would overwrite the
  // source of the second.
  std::vector<int>& first = step < 0 ? moving : target;
  std::vector<int>& second = step < 0 ? target : moving;
  auto out = begin + std::min(movingLow, targetLow);
  out = std::ranges::copy(first, out).out;
  std::ranges::copy(second, out);
  return true;
}

GridColumns ColumnChoice::Result(bool resetWidths) const {
  GridColumns result;
  for (const int position : selected_) {
    const GridColumn* designed = Column(position);
    // An opening column that the design lacks can be in the selection, but it is dropped from the
    // result.
    if (!designed) continue;
    const GridColumn* opened = Find_Position(opening_, position);
    // The opening record wins because it carries the column as it was when the choice began, its
    // width included.
    GridColumn column = opened ? *opened : *designed;
    column.position = designed->position;
    if (resetWidths) column.width = designed->width;
    result.push_back(std::move(column));
  }
  return result;
}

}  // namespace kiv
