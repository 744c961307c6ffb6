#include "db/memory/ranked_tree.h"

#include <endian.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <array>
#include <boost/container/static_vector.hpp>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

#include "db/memory/memory_chunks.h"

namespace kiv {
namespace {

constexpr size_t kNodeCapacity = 48;
constexpr size_t kKeptAtSplit = kNodeCapacity / 2;
// Records added in key order nearly fill each node before the next, so that a file loaded in order
// has few nodes, and a level less, to go through on every search; the room left takes a few later
// additions without a split, which would visit every record that it moves.
constexpr size_t kKeptAtAppend = kNodeCapacity - kNodeCapacity / 8;

template <typename Item>
using NodeItems = boost::container::static_vector<Item, kNodeCapacity>;

// The first 16 bytes of a key, as two numbers in the same order.
using Head = std::pair<uint64_t, uint64_t>;

Head Head_Of(std::string_view key) {
  std::array<uint64_t, 2> words{};
  key.copy(reinterpret_cast<char*>(words.data()), sizeof words);
  return {be64toh(words[0]), be64toh(words[1])};
}

// Every line that a full node's heads may take, whatever the node holds now: its size is in
// the node too.
void Prefetch_Heads(const NodeItems<Head>& heads) {
  constexpr size_t kLine = 64;
  const auto* first = reinterpret_cast<const char*>(heads.data());
  for (size_t offset = 0; offset < kNodeCapacity * sizeof(Head); offset += kLine)
    __builtin_prefetch(first + offset);
}

template <typename Item>
void Move_Upper_Part(NodeItems<Item>& from, NodeItems<Item>& to, size_t kept) {
  std::move(from.begin() + kept, from.end(), std::back_inserter(to));
  from.resize(kept);
}

// The nodes of every tree in the process come from chunks, and go back to be used again, so that a
// big index lies in a few huge pages. The space stays with the process for later trees. Trees live
// on more than one thread; nodes are seldom made or freed, so a lock costs little.
class NodePool {
 public:
  static NodePool& Shared() {
    static auto* pool = new NodePool;  // never destroyed: trees may outlive any static
    return *pool;
  }

  void* Take(size_t size) {
    const std::lock_guard lock(mutex_);
    Kind& kind = KindOf(size);
    void* node = nullptr;
    if (kind.free != nullptr) {
      node = std::exchange(kind.free, kind.free->next);
    } else {
      if (kind.left < size) {
        kind.chunkSize = Next_Chunk_Size(kind.chunkSize, size);
        kind.next = chunks_.emplace_back(Allocate_Chunk(kind.chunkSize)).get();
        kind.left = kind.chunkSize;
        ASAN_POISON_MEMORY_REGION(kind.next, kind.left);
      }
      kind.left -= size;
      node = std::exchange(kind.next, kind.next + size);
    }
    ASAN_UNPOISON_MEMORY_REGION(node, size);
    return node;
  }

  // A freed node stays out of bounds for the address sanitizer, all but the link to the next.
  void Give(void* node, size_t size) {
    const std::lock_guard lock(mutex_);
    Kind& kind = KindOf(size);
    kind.free = new (node) FreeNode{kind.free};
    ASAN_POISON_MEMORY_REGION(static_cast<std::byte*>(node) + sizeof(FreeNode),
                              size - sizeof(FreeNode));
  }

 private:
  struct FreeNode {
    FreeNode* next;
  };
  struct Kind {
    size_t size = 0;
    FreeNode* free = nullptr;
    std::byte* next = nullptr;
    size_t left = 0;
    size_t chunkSize = 0;
  };

  Kind& KindOf(size_t size) {
    const auto found = std::ranges::find(kinds_, size, &Kind::size);
    return found != kinds_.end() ? *found : kinds_.emplace_back(Kind{.size = size});
  }

  std::mutex mutex_;
  std::vector<MemoryChunk> chunks_;
  std::vector<Kind> kinds_;  // one for leaves, one for branches
};

}  // namespace

struct RankedTree::Key {
  Head head;
  std::string_view tail;

  static Key Of(std::string_view key) {
    return {Head_Of(key), key.substr(std::min(key.size(), sizeof(Head)))};
  }
};

struct RankedTree::Node {
  explicit Node(bool leaf) : isLeaf(leaf) {}
  virtual ~Node() = default;

  static void* operator new(size_t size) { return NodePool::Shared().Take(size); }
  static void operator delete(void* node, size_t size) { NodePool::Shared().Give(node, size); }

  const bool isLeaf;
  Branch* parent = nullptr;
};

struct TreeLeaf final : RankedTree::Node {
  TreeLeaf() : Node(true) {}

  TreeLeaf* previous = nullptr;
  TreeLeaf* next = nullptr;
  NodeItems<Head> heads;
  NodeItems<MemRecord*> records;
};

// Each child has a bound that none of its keys is below, and none of those before it above. The
// first child's is not looked at.
struct RankedTree::Branch final : Node {
  Branch() : Node(false) {}

  size_t IndexOf(const Node& child) const {
    return std::ranges::find(children, &child, &std::unique_ptr<Node>::get) - children.begin();
  }

  void Insert(size_t index, std::unique_ptr<Node> child, const Key& bound, uint32_t count) {
    child->parent = this;
    counts.insert(counts.begin() + index, count);
    children.insert(children.begin() + index, std::move(child));
    heads.insert(heads.begin() + index, bound.head);
    tails.insert(tails.begin() + index, std::string(bound.tail));
  }

  void Erase(size_t index) {
    counts.erase(counts.begin() + index);
    children.erase(children.begin() + index);
    heads.erase(heads.begin() + index);
    tails.erase(tails.begin() + index);
  }

  NodeItems<uint32_t> counts;  // of the records under each child
  NodeItems<std::unique_ptr<Node>> children;
  NodeItems<Head> heads;
  NodeItems<std::string> tails;
};

// The gap before a leaf's record, or after its last.
struct RankedTree::Place {
  Leaf* leaf;
  size_t index;

  Place Onwards() const {
    return index == leaf->records.size() && leaf->next != nullptr ? Place{leaf->next, 0} : *this;
  }
  MemRecord* After() const {
    const Place place = Onwards();
    return place.index < place.leaf->records.size() ? place.leaf->records[place.index] : nullptr;
  }
  MemRecord* Before() const {
    if (index > 0) return leaf->records[index - 1];
    return leaf->previous != nullptr ? leaf->previous->records.back() : nullptr;
  }
};

RankedTree::RankedTree(size_t position) : position_(position) { Clear(); }
RankedTree::~RankedTree() = default;

void RankedTree::Clear() {
  root_ = std::make_unique<Leaf>();
  branchLevels_ = 0;
  size_ = 0;
}

std::string_view RankedTree::TailOf(const MemRecord& record) const {
  return record.entries[position_].keyTail;
}

RankedTree::Place RankedTree::Find(const Key& key, Bound bound) const {
  // The first of a node's keys, from `start` on, that lies beyond the bound.
  const auto search = [&](const NodeItems<Head>& heads, size_t start, auto tailAt) -> size_t {
    const auto comesBefore = [&](const Head& head) {
      if (head != key.head) return head < key.head;
      const int order = key.tail.empty() ? 0 : tailAt(&head - heads.data()).compare(key.tail);
      return bound == Bound::Upper ? order <= 0 : order < 0;
    };
    return std::partition_point(heads.begin() + start, heads.end(), comesBefore) - heads.begin();
  };

  // A search in a node reads a few of its heads, each in a line of its own, one after the other.
  // Asking for all of them as soon as the node is known makes that one wait for memory, not many.
  // The levels are counted, as in Nth, so that the choice of heads needs nothing from the node.
  Node* node = root_.get();
  for (size_t level = 0; level < branchLevels_; ++level) {
    const auto& branch = static_cast<const Branch&>(*node);
    const auto tailAt = [&](size_t index) { return std::string_view(branch.tails[index]); };
    node = branch.children[search(branch.heads, 1, tailAt) - 1].get();
    if (level + 1 < branchLevels_) {
      Prefetch_Heads(static_cast<const Branch&>(*node).heads);
    } else {
      Prefetch_Heads(static_cast<const Leaf&>(*node).heads);
    }
  }
  auto& leaf = static_cast<Leaf&>(*node);
  return {&leaf, search(leaf.heads, 0, [&](size_t index) { return TailOf(*leaf.records[index]); })};
}

RankedTree::Place RankedTree::PlaceOf(const MemRecord& record) const {
  Leaf* leaf = record.entries[position_].leaf;
  return {leaf,
          static_cast<size_t>(std::ranges::find(leaf->records, &record) - leaf->records.begin())};
}

MemRecord* RankedTree::FirstEqual(std::string_view key) const {
  const Key sought = Key::Of(key);
  const Place place = Find(sought, Bound::Lower).Onwards();
  MemRecord* record = place.After();
  if (record == nullptr || place.leaf->heads[place.index] != sought.head) return nullptr;
  return sought.tail.empty() || TailOf(*record) == sought.tail ? record : nullptr;
}

MemRecord* RankedTree::FirstAtLeast(std::string_view key) const {
  return Find(Key::Of(key), Bound::Lower).After();
}

MemRecord* RankedTree::LastAtMost(std::string_view key) const {
  return Find(Key::Of(key), Bound::Upper).Before();
}

MemRecord* RankedTree::Next(const MemRecord& record) const {
  const Place place = PlaceOf(record);
  return Place{place.leaf, place.index + 1}.After();
}

MemRecord* RankedTree::Previous(const MemRecord& record) const { return PlaceOf(record).Before(); }

MemRecord* RankedTree::Nth(int64_t rank) const {
  if (rank < 0 || rank >= size_) return nullptr;
  // Counting the levels, and not asking each node whether it is a leaf, saves a trip to memory
  // for a leaf that is not in the cache.
  const Node* node = root_.get();
  for (size_t level = 0; level < branchLevels_; ++level) {
    const auto& branch = static_cast<const Branch&>(*node);
    size_t child = 0;
    while (rank >= branch.counts[child]) rank -= branch.counts[child++];
    node = branch.children[child].get();
  }
  return static_cast<const Leaf&>(*node).records.data()[rank];
}

uint32_t RankedTree::Rank(const MemRecord& record) const {
  const Place place = PlaceOf(record);
  auto rank = static_cast<uint32_t>(place.index);
  for (const Node* node = place.leaf; node->parent != nullptr; node = node->parent) {
    const auto counts = node->parent->counts.begin();
    rank = std::accumulate(counts, counts + node->parent->IndexOf(*node), rank);
  }
  return rank;
}

void RankedTree::Recount(const Node& node, int change) {
  for (const Node* child = &node; child->parent != nullptr; child = child->parent)
    child->parent->counts[child->parent->IndexOf(*child)] += change;
  size_ += change;
}

void RankedTree::Insert(MemRecord& record, std::string_view key) {
  const Key added = Key::Of(key);
  const auto [leaf, index] = Find(added, Bound::Upper);
  if (record.entries.size() <= position_) record.entries.resize(position_ + 1);
  record.entries[position_].leaf = leaf;
  record.entries[position_].keyTail = added.tail;
  leaf->heads.insert(leaf->heads.begin() + index, added.head);
  leaf->records.insert(leaf->records.begin() + index, &record);
  Recount(*leaf, 1);
  if (leaf->records.size() < kNodeCapacity) return;
  const bool appended = leaf->next == nullptr && index == kNodeCapacity - 1;
  SplitLeaf(*leaf, appended ? kKeptAtAppend : kKeptAtSplit);
}

void RankedTree::SplitLeaf(Leaf& leaf, size_t kept) {
  auto right = std::make_unique<Leaf>();
  Move_Upper_Part(leaf.heads, right->heads, kept);
  Move_Upper_Part(leaf.records, right->records, kept);
  for (MemRecord* record : right->records) record->entries[position_].leaf = right.get();
  right->previous = &leaf;
  right->next = std::exchange(leaf.next, right.get());
  if (right->next != nullptr) right->next->previous = right.get();

  const Key least{right->heads.front(), TailOf(*right->records.front())};
  InsertAfter(leaf, std::move(right), least, kNodeCapacity - kept);
}

void RankedTree::SplitBranch(Branch& branch, size_t kept) {
  auto right = std::make_unique<Branch>();
  Move_Upper_Part(branch.counts, right->counts, kept);
  Move_Upper_Part(branch.children, right->children, kept);
  Move_Upper_Part(branch.heads, right->heads, kept);
  Move_Upper_Part(branch.tails, right->tails, kept);
  for (const auto& child : right->children) child->parent = right.get();

  const Key least{right->heads.front(), right->tails.front()};
  const uint32_t moved = std::accumulate(right->counts.begin(), right->counts.end(), 0u);
  InsertAfter(branch, std::move(right), least, moved);
}

void RankedTree::InsertAfter(Node& left, std::unique_ptr<Node> right, const Key& least,
                             uint32_t moved) {
  if (left.parent == nullptr) {
    auto root = std::make_unique<Branch>();
    root->Insert(0, std::move(root_), {}, size_);
    root_ = std::move(root);
    ++branchLevels_;
  }
  Branch& parent = *left.parent;
  const size_t index = parent.IndexOf(left);
  parent.counts[index] -= moved;
  parent.Insert(index + 1, std::move(right), least, moved);
  if (parent.children.size() < kNodeCapacity) return;
  // The last child of every node on the way down is an ancestor of the last leaf.
  bool appended = index + 2 == kNodeCapacity;
  for (const Node* node = &parent; appended && node->parent != nullptr; node = node->parent)
    appended = node->parent->children.back().get() == node;
  SplitBranch(parent, appended ? kKeptAtAppend : kKeptAtSplit);
}

void RankedTree::Remove(const MemRecord& record) {
  const auto [leaf, index] = PlaceOf(record);
  leaf->heads.erase(leaf->heads.begin() + index);
  leaf->records.erase(leaf->records.begin() + index);
  Recount(*leaf, -1);
  if (!leaf->records.empty()) return;
  if (size_ == 0) return Clear();
  if (leaf->previous != nullptr) leaf->previous->next = leaf->next;
  if (leaf->next != nullptr) leaf->next->previous = leaf->previous;
  Unlink(*leaf);
}

// The tree still holds a record, so this ends below the root.
void RankedTree::Unlink(Node& node) {
  Branch& parent = *node.parent;
  parent.Erase(parent.IndexOf(node));
  if (parent.children.empty()) Unlink(parent);
}

}  // namespace kiv
