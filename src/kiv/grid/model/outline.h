// Groups merged rows by the leading parts of their keys, and decides which rows show, and where.
//
// A group of level n is the run of rows whose first n parts are equal. Its first row is its head,
// which always shows at its top, and is all that shows of it while it is collapsed.
#pragma once

#include <map>

#include "kiv/grid/model/merged_rows.h"

namespace kiv {

inline constexpr int kMaxOutlineLevel = 5;

// Programs and stored settings hold these numbers.
enum class LevelState { Undeclared = 0, Collapsed = 1, Expanded = 2 };

constexpr LevelState Level_State_Of(int number) {
  return number % 2 != 0 ? LevelState::Collapsed : LevelState::Expanded;
}

enum class NodeState { Member, CollapsedHead, ExpandedHead, OnlyRow };

class GroupOutline {
 public:
  static constexpr int kNoLimit = 0x7FFF;
  // Orders two heads of sibling groups, or two members of one group.
  using RowOrder = std::function<bool(MergedRowId, MergedRowId)>;

  GroupOutline(const CUGSet& rows, RowOrder before) : rows_(rows), before_(std::move(before)) {}

  // Levels count from 1. Declare them before there are rows.
  void DeclareLevel(int level, LevelState state);
  int Depth() const { return depth_; }
  LevelState StateOfLevel(int level) const { return levels_[level]; }
  // A new row stays hidden while its group shows this many, until the group is expanded again.
  void SetLimit(int limit) { limit_ = limit; }

  const RowIndex& Shown() const { return shown_; }
  NodeState StateOf(MergedRowId row, int level) const;
  // The outermost level at which the row is a head, or 0.
  int HeadLevel(MergedRowId row) const;
  // The row itself, or the head behind which it is hidden.
  MergedRowId ShownFor(MergedRowId row) const;

  // After any change to the rows or their order. Groups that the user opened or closed stay so.
  void Rebuild();
  void ForgetChoices() { choices_ = {}; }
  // An emptied row leaves the set only after this.
  void Apply(const MergeChange& change);

  // The level's own state follows once all its groups agree.
  void SetGroupState(MergedRowId row, int level, LevelState state);
  void SetLevelState(int level, LevelState state);
  void Reveal(MergedRowId row);

 private:
  struct Group {
    MergedRowId head = 0;
    int size = 0;
    int heldBack = 0;
    bool collapsed = false;
  };
  struct GroupNode {
    std::array<std::shared_ptr<Group>, kMaxOutlineLevel + 1> groups;  // by level
    bool heldBack = false;                                            // by the limit
  };

  Group& GroupOf(MergedRowId row, int level) const { return *nodes_.at(row).groups[level]; }
  GridOrderKey Prefix(MergedRowId row, int level) const;
  std::vector<MergedRowId> Members(MergedRowId row, int level) const;
  bool IsVisible(MergedRowId row) const { return ShownFor(row) == row; }
  bool ShowsBefore(MergedRowId a, MergedRowId b) const;

  void Join(MergedRowId row);
  void Leave(MergedRowId row);
  void HoldBack(MergedRowId row, bool held);
  void Place(const std::vector<MergedRowId>& rows);
  void SortShown();
  bool AllGroupsAre(int level, bool collapsed) const;

  const CUGSet& rows_;
  RowOrder before_;
  std::array<LevelState, kMaxOutlineLevel + 1> levels_{};
  int depth_ = 0;
  int limit_ = kNoLimit;
  std::unordered_map<MergedRowId, GroupNode> nodes_;
  std::array<std::map<GridOrderKey, bool>, kMaxOutlineLevel + 1> choices_;  // true: collapsed
  RowIndex shown_;
};

}  // namespace kiv
