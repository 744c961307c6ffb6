/*
 * Lends out buffers from two pools that work as stacks: taking moves an index up, releasing moves
 * it down. Each buffer carries its owner's name and a guard byte, and both are checked on release,
 * so mistakes are reported to the program. Scopes count what they took, and must end in the
 * reverse order of their taking.
 */
#include "qz/interpreter/scratch.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "qz/base/trace_position.h"
#include "qz/interpreter/errors.h"

namespace kiv {
namespace {

constexpr char kGuardByte = static_cast<char>(0xDA);
constexpr size_t kSlackAfterLine = 7;

struct PoolErrors {
  RuntimeError stillTaken;
  RuntimeError foreignOwner;
  RuntimeError overrun;
};

class ScratchPool {
 public:
  ScratchPool(size_t growthStep, PoolErrors errors) : growthStep_(growthStep), errors_(errors) {}

  // Buffers get their bytes when first taken. Nothing may be on loan here, since the old ones are
  // destroyed.
  void Init(size_t lineLength) {
    usableSize_ = lineLength + kSlackAfterLine;
    buffers_.assign(growthStep_, {});
    nextFree_ = 0;
  }

  std::span<char> Take(const char* owner, size_t atLeast) {
    // Growing moves the Buffer records but not the bytes their vectors own, so spans already lent
    // stay valid.
    if (nextFree_ == buffers_.size()) buffers_.resize(buffers_.size() + growthStep_);
    Buffer& buffer = buffers_[nextFree_++];
    buffer.owner = owner;
    buffer.usableSize = std::max(usableSize_, atLeast);
    if (buffer.bytes.size() <= buffer.usableSize) buffer.bytes.resize(buffer.usableSize + 1);
    // The guard follows this loan's size, not the size of the storage. For a line of 80 the usable
    // size is 87 and the guard is at index 87; with atLeast 200 it is at index 200.
    buffer.bytes[buffer.usableSize] = kGuardByte;
    return {buffer.bytes.data(), buffer.usableSize};
  }

  // A count above what is on loan stops at the empty pool. A buffer with a foreign owner is
  // reported, but is released all the same.
  void Release(int count, const char* owner) {
    for (; count > 0 && nextFree_ > 0; --count) {
      // Reporting can run program code, which takes buffers itself: look first, then report.
      const Buffer& buffer = buffers_[--nextFree_];
      const bool foreign = buffer.owner != owner;
      const bool overrun = buffer.bytes[buffer.usableSize] != kGuardByte;
      if (foreign) {
        Set_Error_Object_Name(owner);
        Raise_Runtime_Error(errors_.foreignOwner);
      }
      if (overrun) Raise_Runtime_Error(errors_.overrun);
    }
  }

  void CheckAndFree() {
    // One report for the pool, however many buffers are still out.
    if (nextFree_ > 0) Show_Error_Text(errors_.stillTaken);
    buffers_ = {};
    nextFree_ = 0;
  }

 private:
  struct Buffer {
    const char* owner = nullptr;
    size_t usableSize = 0;
    std::vector<char> bytes;  // the usable area, then the guard byte
  };

  size_t growthStep_;
  PoolErrors errors_;
  size_t usableSize_ = 0;
  std::vector<Buffer> buffers_;
  size_t nextFree_ = 0;
};

ScratchPool firstPool(32, {RuntimeError::FirstPoolNotReleased, RuntimeError::FirstPoolWrongOwner,
                           RuntimeError::FirstPoolOverrun});
ScratchPool secondPool(4, {RuntimeError::SecondPoolNotReleased, RuntimeError::SecondPoolWrongOwner,
                           RuntimeError::SecondPoolOverrun});

}  // namespace

std::span<char> Take_Scratch(ScratchScope& scope, size_t atLeast) {
  ++scope.taken;
  return firstPool.Take(scope.owner, atLeast);
}

std::span<char> Take_Scratch2(ScratchScope& scope, size_t atLeast) {
  ++scope.takenFromSecond;
  return secondPool.Take(scope.owner, atLeast);
}

void Release_Scratch(ScratchScope& scope) {
  // The count is zeroed before the release, so the scope's destructor does not give the same
  // buffers back again.
  firstPool.Release(std::exchange(scope.taken, 0), scope.owner);
}

void Release_Scratch2(ScratchScope& scope) {
  secondPool.Release(std::exchange(scope.takenFromSecond, 0), scope.owner);
}

std::span<char> Take_Scratch2_For(const char* owner, size_t atLeast) {
  return secondPool.Take(owner, atLeast);
}

void Release_Scratch2_For(int count, const char* owner) { secondPool.Release(count, owner); }

void Init_Scratch_Pools(size_t lineLength) {
  firstPool.Init(lineLength);
  secondPool.Init(lineLength);
}

void Check_Scratch_Pools() {
  firstPool.CheckAndFree();
  secondPool.CheckAndFree();
}

}  // namespace kiv
