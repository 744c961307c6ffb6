/*
 * Finds where the keyboard goes next by walking ChildTargets, which come in order of creation;
 * backward searches reverse that list. Tab climbs from the current window through its containers
 * up to the root and then starts over, arrow keys circle within one group of siblings, and
 * mnemonics search downwards through the tree.
 */
#include "kiv/toolkit/tab_order.h"

#include <QWidget>
#include <algorithm>

namespace kiv {
namespace {

using Targets = std::vector<MessageTarget*>;

// Visibility is judged relative to the top-level window, so this also works before the form is
// shown.
bool Is_Reachable(const MessageTarget* target) {
  const QWidget& widget = target->Widget();
  return widget.isEnabled() && widget.isVisibleTo(widget.window());
}

bool Is_Open_Tab_Stop(const MessageTarget* target) {
  return target->IsTabStop() && Is_Reachable(target);
}

// Asks the focus policy, not the tab stop, so arrow keys reach group members that Tab passes over.
bool Takes_Focus(const MessageTarget* target) {
  return target->Widget().focusPolicy() != Qt::NoFocus && Is_Reachable(target);
}

Targets Children_Towards(const MessageTarget& parent, Direction direction) {
  Targets children = parent.ChildTargets();
  if (direction == Direction::Backward) std::ranges::reverse(children);
  return children;
}

// The first match after `from`, or from the start when `from` is not among them.
template <typename Predicate>
MessageTarget* First_After(const Targets& targets, const MessageTarget* from, Predicate matches) {
  auto start = std::ranges::find(targets, from);
  start = start == targets.end() ? targets.begin() : start + 1;
  const auto found = std::find_if(start, targets.end(), matches);
  return found == targets.end() ? nullptr : *found;
}

Targets Group_Of(const MessageTarget& member, const MessageTarget& parent) {
  Targets group;
  for (MessageTarget* sibling : parent.ChildTargets()) {
    if (sibling->IsGroupStart()) {
      // Each group start up to the member empties the list; the first one after it ends the group.
      // With starts at 3 and 6 among 3 to 7, member 5 gets 3, 4, 5 and member 6 gets 6, 7.
      if (sibling->Handle() > member.Handle()) break;
      group.clear();
    }
    group.push_back(sibling);
  }
  return group;
}

}  // namespace

MessageTarget* Next_Tab_Stop(const MessageTarget& root, const MessageTarget* from,
                             Direction direction) {
  while (from && from != &root) {
    MessageTarget* parent = from->ParentTarget();
    if (parent == nullptr) break;
    const Targets siblings = Children_Towards(*parent, direction);
    if (MessageTarget* next = First_After(siblings, from, Is_Open_Tab_Stop)) return next;
    // Going forward, a container comes before its contents, so going backward it is reached after
    // them.
    if (direction == Direction::Backward && parent != &root && Is_Open_Tab_Stop(parent)) {
      return parent;
    }
    from = parent;
  }
  // Wraps around. `from` itself may be the result when it is the only open tab stop.
  return First_After(Children_Towards(root, direction), nullptr, Is_Open_Tab_Stop);
}

MessageTarget* Next_In_Group(const MessageTarget& from, Direction direction) {
  const MessageTarget* parent = from.ParentTarget();
  if (parent == nullptr) return nullptr;
  Targets group = Group_Of(from, *parent);
  if (direction == Direction::Backward) std::ranges::reverse(group);
  MessageTarget* next = First_After(group, &from, Takes_Focus);
  return next ? next : First_After(group, nullptr, Takes_Focus);
}

MessageTarget* Find_Mnemonic(const MessageTarget& root, char letter) {
  // Zero is what a window without a mnemonic returns, so searching for it would match the first
  // such window.
  if (letter == 0) return nullptr;
  for (MessageTarget* child : root.ChildTargets()) {
    // An unreachable container rules out everything inside it.
    if (!Is_Reachable(child)) continue;
    if (child->Mnemonic() == letter) return child;
    if (MessageTarget* inner = Find_Mnemonic(*child, letter)) return inner;
  }
  return nullptr;
}

}  // namespace kiv
