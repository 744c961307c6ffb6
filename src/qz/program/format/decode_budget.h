// A bound on the memory that stored bytes may turn into.
//
// Pointers can share a target or form a cycle, so a small damaged record could otherwise decode
// into any size.
#pragma once

#include <cstddef>

namespace kiv {

class DecodeBudget {
 public:
  explicit DecodeBudget(size_t storedBytes) : left_(kAllowance + kGrowth * storedBytes) {}

  [[nodiscard]] bool Spend(size_t bytes) {
    if (bytes > left_) return false;
    left_ -= bytes;
    return true;
  }

 private:
  static constexpr size_t kAllowance = 1 << 20;
  static constexpr size_t kGrowth = 64;

  size_t left_;
};

}  // namespace kiv
