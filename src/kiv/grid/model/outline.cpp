/*
 * Keeps a node for each merged row, with pointers to its group at each level, and derives from
 * these the list of rows that show. The rows of a group share one Group object, so a change made
 * through one member holds for all. Join and Leave keep sizes, heads and held-back counts right;
 * Place or SortShown then brings the shown list in line. All this relies on each group being an
 * unbroken run in the order of the merged rows.
 */
#include "kiv/grid/model/outline.h"

#include <algorithm>
#include <utility>

namespace kiv {

void GroupOutline::DeclareLevel(int level, LevelState state) {
  levels_[level] = state;
  depth_ = std::max(depth_, level);
}

GridOrderKey GroupOutline::Prefix(MergedRowId row, int level) const {
  const GridOrderKey& key = rows_.Row(row).key;
  // A key with fewer parts than the level counts whole, so {A} is its own prefix at level 2 too.
  return {key.begin(), key.begin() + std::min<size_t>(level, key.size())};
}

std::vector<MergedRowId> GroupOutline::Members(MergedRowId row, int level) const {
  const Group& group = GroupOf(row, level);
  std::vector<MergedRowId> members{group.head};
  while (std::ssize(members) < group.size) members.push_back(rows_.Order().Next(members.back()));
  return members;
}

NodeState GroupOutline::StateOf(MergedRowId row, int level) const {
  const Group& group = GroupOf(row, level);
  if (group.head != row) return NodeState::Member;
  if (group.size == 1) return NodeState::OnlyRow;
  return group.collapsed ? NodeState::CollapsedHead : NodeState::ExpandedHead;
}

int GroupOutline::HeadLevel(MergedRowId row) const {
  for (int level = 1; level <= depth_; ++level) {
    if (GroupOf(row, level).head == row) return level;
  }
  return 0;
}

MergedRowId GroupOutline::ShownFor(MergedRowId row) const {
  const GroupNode& node = nodes_.at(row);
  // The outermost collapsed group decides, since it also hides the heads inside it.
  for (int level = 1; level <= depth_; ++level) {
    if (node.groups[level]->collapsed) return node.groups[level]->head;
  }
  return node.heldBack ? node.groups[depth_]->head : row;
}

bool GroupOutline::ShowsBefore(MergedRowId a, MergedRowId b) const {
  MergedRowId commonHead = 0;
  for (int level = 1; level <= depth_; ++level) {
    const MergedRowId headOfA = GroupOf(a, level).head;
    const MergedRowId headOfB = GroupOf(b, level).head;
    if (headOfA != headOfB) {
      a = headOfA;
      b = headOfB;
      break;
    }
    commonHead = headOfA;
  }
  // The head of the innermost group around both rows goes first, whatever before_ says. If rows 1
  // and 2 form one subgroup and 3 and 4 the next, comparing 2 with 4 compares heads 1 and 3, and 1
  // wins as head of the group around them.
  if (a == commonHead || b == commonHead) return b != commonHead;
  return before_(a, b);
}

void GroupOutline::HoldBack(MergedRowId row, bool held) {
  if (std::exchange(nodes_.at(row).heldBack, held) == held) return;
  GroupOf(row, depth_).heldBack += held ? 1 : -1;
}

void GroupOutline::Join(MergedRowId row) {
  const MergedRowId previous = rows_.Order().Previous(row);
  const MergedRowId next = rows_.Order().Next(row);
  GroupNode node;
  for (int level = 1; level <= depth_; ++level) {
    const GridOrderKey prefix = Prefix(row, level);
    auto isMate = [&](MergedRowId other) {
      // During Rebuild the next row has no node yet, so only the previous one can be a mate.
      return nodes_.contains(other) && Prefix(other, level) == prefix;
    };
    std::shared_ptr<Group>& group = node.groups[level];
    if (isMate(previous)) {
      group = nodes_.at(previous).groups[level];
    } else if (isMate(next)) {
      group = nodes_.at(next).groups[level];
      group->head = row;
    } else {
      const auto choice = choices_[level].find(prefix);
      const bool collapsed = choice != choices_[level].end()
                                 ? choice->second
                                 : levels_[level] == LevelState::Collapsed;
      group = std::make_shared<Group>(Group{.head = row, .collapsed = collapsed});
    }
    ++group->size;
  }
  const Group& innermost = *node.groups[depth_];
  nodes_[row] = node;
  // The new row is already counted in size. With a limit of 3, a fourth row gives 4 - 0 > 3 and is
  // held back, and so is a fifth with 5 - 1 > 3. A head is exempt.
  HoldBack(row, limit_ != kNoLimit && innermost.head != row &&
                    innermost.size - innermost.heldBack > limit_);
}

void GroupOutline::Leave(MergedRowId row) {
  HoldBack(row, false);
  const MergedRowId next = rows_.Order().Next(row);
  for (int level = 1; level <= depth_; ++level) {
    Group& group = GroupOf(row, level);
    if (--group.size == 0 || group.head != row) continue;
    // The group still has rows, so the next one in key order belongs to it, and as a head it must
    // not be held back.
    group.head = next;
    HoldBack(next, false);
  }
  nodes_.erase(row);
  shown_.Remove(row);
}

// All leave before any returns, since only the others are known to be in order.
void GroupOutline::Place(const std::vector<MergedRowId>& rows) {
  for (MergedRowId row : rows) shown_.Remove(row);
  for (MergedRowId row : rows) {
    // An emptied row has no node any more, and a row can be listed twice when its group moves too.
    if (!nodes_.contains(row) || !IsVisible(row) || shown_.Contains(row)) continue;
    shown_.InsertBefore(
        row, shown_.FirstNot([&](MergedRowId other) { return ShowsBefore(other, row); }));
  }
}

void GroupOutline::Apply(const MergeChange& change) {
  std::vector<MergedRowId> moved;
  // A head takes its group along.
  auto noteMoved = [&](MergedRowId row) {
    const int level = HeadLevel(row);
    const std::vector<MergedRowId> rows = level ? Members(row, level) : std::vector{row};
    moved.insert(moved.end(), rows.begin(), rows.end());
  };
  // A new row is also among the altered ones, so it needs its node before noteMoved asks for its
  // level.
  if (change.added) Join(change.added);
  std::ranges::for_each(change.altered, noteMoved);
  if (change.emptied) {
    // Members are gathered before Leave, because afterwards size no longer counts the emptied row,
    // which the order still has.
    noteMoved(change.emptied);
    Leave(change.emptied);
  }
  Place(moved);
}

void GroupOutline::SortShown() {
  std::vector<MergedRowId> rows = rows_.Order().All();
  std::erase_if(rows, [this](MergedRowId row) { return !IsVisible(row); });
  std::ranges::stable_sort(rows, [this](auto a, auto b) { return ShowsBefore(a, b); });
  shown_.Assign(rows);
}

void GroupOutline::Rebuild() {
  nodes_.clear();
  for (MergedRowId row : rows_.Order().All()) Join(row);
  SortShown();
}

// A group of one row looks the same either way, so it has no say.
bool GroupOutline::AllGroupsAre(int level, bool collapsed) const {
  return std::ranges::all_of(nodes_, [&](const auto& entry) {
    const Group& group = *entry.second.groups[level];
    return group.size == 1 || group.collapsed == collapsed;
  });
}

void GroupOutline::SetGroupState(MergedRowId row, int level, LevelState state) {
  const bool collapsed = state == LevelState::Collapsed;
  GroupOf(row, level).collapsed = choices_[level][Prefix(row, level)] = collapsed;
  const std::vector<MergedRowId> members = Members(row, level);
  if (!collapsed) {
    for (MergedRowId member : members) HoldBack(member, false);
  }
  Place(members);
  // Only a declared level follows its groups. SetLevelState then drops the single choices, so
  // groups made later start in the new state.
  const bool differs = levels_[level] != LevelState::Undeclared && levels_[level] != state;
  if (differs && AllGroupsAre(level, collapsed)) SetLevelState(level, state);
}

void GroupOutline::SetLevelState(int level, LevelState state) {
  levels_[level] = state;
  choices_[level].clear();
  for (auto& [row, node] : nodes_) {
    node.groups[level]->collapsed = state == LevelState::Collapsed;
    if (state == LevelState::Expanded) HoldBack(row, false);
  }
  SortShown();
}

void GroupOutline::Reveal(MergedRowId row) {
  for (int level = 1; level <= depth_ && !IsVisible(row); ++level) {
    // A row still hidden at the deepest level may be held back in an open group, and expanding
    // that group releases it. The loop stops once the row shows, so a closed group that it heads
    // can stay closed.
    if (GroupOf(row, level).collapsed || level == depth_) {
      SetGroupState(row, level, LevelState::Expanded);
    }
  }
}

}  // namespace kiv
