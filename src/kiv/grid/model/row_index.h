// A sequence of distinct numbers in which finding a place, or the number at a place, inserting and
// removing all take logarithmic time. Positions count from 0, and the number 0 stands for none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kiv {

class RowIndex {
 public:
  using Number = uint32_t;

  RowIndex();
  ~RowIndex();
  RowIndex(RowIndex&&) noexcept;
  RowIndex& operator=(RowIndex&&) noexcept;

  int Count() const;
  bool Contains(Number number) const;
  Number RecordAt(int position) const;
  int PositionOf(Number number) const;  // -1 when it is absent
  Number Next(Number number) const;
  Number Previous(Number number) const;
  std::vector<Number> All() const;

  // The first one of which `comesBefore` is false. It must be true of all that precede that one.
  Number FirstNot(const std::function<bool(Number)>& comesBefore) const;

  // Appends when `successor` is absent.
  void InsertBefore(Number number, Number successor);
  void Append(Number number) { InsertBefore(number, 0); }
  void Assign(const std::vector<Number>& numbers);
  void Remove(Number number);
  void Renumber(Number from, Number to);
  void Clear();

 private:
  struct Tree;
  std::unique_ptr<Tree> tree_;
};

}  // namespace kiv
