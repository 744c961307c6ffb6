// Temporary buffers from two last-in-first-out pools, so that statements need not allocate.
// Interpreter thread only.
#pragma once

#include <cstddef>
#include <span>

namespace kiv {

// Gives its buffers back when it ends. A buffer that was written past its end, or that another
// scope failed to give back, is reported then as a run-time error.
struct ScratchScope {
  explicit ScratchScope(const char* ownerName) : owner(ownerName) {}
  ~ScratchScope();
  ScratchScope(const ScratchScope&) = delete;
  ScratchScope& operator=(const ScratchScope&) = delete;

  const char* owner;  // a constant text; compared by address
  int taken = 0;
  int takenFromSecond = 0;
};

// A buffer of one line and a few bytes more, or of `atLeast` bytes when that is longer. It is not
// cleared, and it never moves.
std::span<char> Take_Scratch(ScratchScope& scope, size_t atLeast = 0);
std::span<char> Take_Scratch2(ScratchScope& scope, size_t atLeast = 0);
void Release_Scratch(ScratchScope& scope);
void Release_Scratch2(ScratchScope& scope);

inline ScratchScope::~ScratchScope() {
  if (taken > 0) Release_Scratch(*this);
  if (takenFromSecond > 0) Release_Scratch2(*this);
}

// For buffers that outlive the function that takes them.
std::span<char> Take_Scratch2_For(const char* owner, size_t atLeast = 0);
void Release_Scratch2_For(int count, const char* owner);

void Init_Scratch_Pools(size_t lineLength);

// Reports the buffers that are still taken, and frees both pools.
void Check_Scratch_Pools();

}  // namespace kiv
