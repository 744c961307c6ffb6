// A B+ tree of records that also finds the n-th one and a record's rank.
//
// It is our own because a binary tree misses the cache at every level: here a search reads the
// first bytes of many keys from one node. Records with equal keys stay in the order in which they
// came. A node is freed when it is empty, never merged. Null stands for no record.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "db/memory/mem_record.h"

namespace kiv {

class RankedTree {
 public:
  // Records keep their link to this tree in `entries[position]`. All keys have the same length.
  explicit RankedTree(size_t position);
  RankedTree(const RankedTree&) = delete;
  RankedTree& operator=(const RankedTree&) = delete;
  ~RankedTree();

  void Insert(MemRecord& record, std::string_view key);
  void Remove(const MemRecord& record);
  void Clear();

  uint32_t Size() const { return size_; }
  MemRecord* Nth(int64_t rank) const;  // from 0
  uint32_t Rank(const MemRecord& record) const;
  MemRecord* Next(const MemRecord& record) const;
  MemRecord* Previous(const MemRecord& record) const;

  MemRecord* FirstEqual(std::string_view key) const;
  MemRecord* FirstAtLeast(std::string_view key) const;
  MemRecord* LastAtMost(std::string_view key) const;

 private:
  struct Key;
  struct Place;
  struct Node;
  struct Branch;
  using Leaf = TreeLeaf;
  friend TreeLeaf;

  enum class Bound { Lower, Upper };

  Place Find(const Key& key, Bound bound) const;
  Place PlaceOf(const MemRecord& record) const;
  std::string_view TailOf(const MemRecord& record) const;
  void Recount(const Node& node, int change);
  // Each keeps so many of its items.
  void SplitLeaf(Leaf& leaf, size_t kept);
  void SplitBranch(Branch& branch, size_t kept);
  void InsertAfter(Node& left, std::unique_ptr<Node> right, const Key& least, uint32_t moved);
  void Unlink(Node& node);

  const size_t position_;
  uint32_t size_ = 0;
  size_t branchLevels_ = 0;  // above every leaf: nodes are never merged
  std::unique_ptr<Node> root_;
};

}  // namespace kiv
