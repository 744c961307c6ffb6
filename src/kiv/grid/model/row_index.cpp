/*
 * Keeps a sequence of numbers in one container with two indexes: a ranked tree that holds the
 * order and counts positions, and a hash that finds a number's node. A lookup by number goes
 * through the hash and crosses to the tree, which knows rank and neighbours. Both indexes share
 * their nodes, so an insertion or removal through either one changes both.
 */
#include "kiv/grid/model/row_index.h"

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/identity.hpp>
#include <boost/multi_index/ranked_index.hpp>
#include <boost/multi_index_container.hpp>

namespace kiv {
namespace {

namespace multi = boost::multi_index;
using Number = RowIndex::Number;

// With all its elements equivalent, a tree puts each exactly where the hint says.
struct AllEquivalent {
  bool operator()(Number, Number) const { return false; }
};

using Numbers = multi::multi_index_container<
    Number, multi::indexed_by<multi::ranked_non_unique<multi::identity<Number>, AllEquivalent>,
                              multi::hashed_unique<multi::identity<Number>>>>;

}  // namespace

struct RowIndex::Tree {
  Numbers numbers;

  // The hash's end projects to the tree's end, so an absent number gives a place that means "after
  // the last".
  Numbers::iterator Find(Number number) {
    return numbers.project<0>(numbers.get<1>().find(number));
  }
  Number At(Numbers::iterator place) const { return place == numbers.end() ? 0 : *place; }
};

RowIndex::RowIndex() : tree_(std::make_unique<Tree>()) {}
RowIndex::~RowIndex() = default;
RowIndex::RowIndex(RowIndex&&) noexcept = default;
RowIndex& RowIndex::operator=(RowIndex&&) noexcept = default;

int RowIndex::Count() const { return static_cast<int>(tree_->numbers.size()); }

bool RowIndex::Contains(Number number) const { return tree_->numbers.get<1>().count(number) != 0; }

// Past the last position nth gives the end, which At turns into 0.
Number RowIndex::RecordAt(int position) const {
  return position < 0 ? 0 : tree_->At(tree_->numbers.nth(position));
}

int RowIndex::PositionOf(Number number) const {
  const auto place = tree_->Find(number);
  return place == tree_->numbers.end() ? -1 : static_cast<int>(tree_->numbers.rank(place));
}

Number RowIndex::Next(Number number) const {
  const auto place = tree_->Find(number);
  return place == tree_->numbers.end() ? 0 : tree_->At(std::next(place));
}

Number RowIndex::Previous(Number number) const {
  const auto place = tree_->Find(number);
  return place == tree_->numbers.end() || place == tree_->numbers.begin() ? 0 : *std::prev(place);
}

std::vector<Number> RowIndex::All() const { return {tree_->numbers.begin(), tree_->numbers.end()}; }

// A binary search by the predicate alone; Boundary is a dummy key. In 5, 9, 2, with `comesBefore`
// true of 5 and 9, it answers 2; if true of all three, 0.
Number RowIndex::FirstNot(const std::function<bool(Number)>& comesBefore) const {
  struct Boundary {};
  auto precedes = [&](Number number, Boundary) { return comesBefore(number); };
  return tree_->At(tree_->numbers.lower_bound(Boundary{}, precedes));
}

// A number already present is refused by the unique hash and keeps its old place.
void RowIndex::InsertBefore(Number number, Number successor) {
  tree_->numbers.insert(tree_->Find(successor), number);
}

void RowIndex::Assign(const std::vector<Number>& numbers) {
  Clear();
  tree_->numbers.get<1>().reserve(numbers.size());
  for (Number number : numbers) tree_->numbers.insert(tree_->numbers.end(), number);
}

void RowIndex::Remove(Number number) { tree_->numbers.get<1>().erase(number); }

// The number keeps its place, since the tree finds all equivalent. If `to` is already present, the
// hash refuses it and `from` stays.
void RowIndex::Renumber(Number from, Number to) {
  const auto place = tree_->Find(from);
  if (place != tree_->numbers.end()) tree_->numbers.replace(place, to);
}

void RowIndex::Clear() { tree_->numbers.clear(); }

}  // namespace kiv
