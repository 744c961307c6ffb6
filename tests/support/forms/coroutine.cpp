/*
 * Runs a function on a mapped stack of its own and swaps between that and the caller's. Resume
 * starts or continues the body, Yield returns to the latest Resume, and both go through Switch,
 * which also informs AddressSanitizer.
 */
#include "support/forms/coroutine.h"

#include <sys/mman.h>

#include <new>

// Present only under AddressSanitizer, which must be told when the stack changes.
extern "C" {
[[gnu::weak]] void __sanitizer_start_switch_fiber(void** saved, const void* bottom, size_t size);
[[gnu::weak]] void __sanitizer_finish_switch_fiber(void* saved, const void** bottom, size_t* size);
}

namespace kiv::test {
namespace {

constexpr size_t kStackSize = 16 << 20;

// Enter takes no arguments, so Resume leaves the object here for it just before switching.
Coroutine* starting = nullptr;

}  // namespace

Coroutine::Coroutine(std::function<void()> body)
    : body_(std::move(body)),
      memory_(mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0)) {
  if (memory_ == MAP_FAILED) throw std::bad_alloc();
  getcontext(&own_);
  own_.uc_stack = {.ss_sp = memory_, .ss_size = kStackSize};
  makecontext(&own_, Enter, 0);
}

Coroutine::~Coroutine() { munmap(memory_, kStackSize); }

void Coroutine::Enter() {
  Coroutine& self = *starting;
  if (__sanitizer_finish_switch_fiber) {
    __sanitizer_finish_switch_fiber(nullptr, &self.callerStack_.bottom, &self.callerStack_.size);
  }
  self.body_();
  self.ended_ = true;
  // Enter must not return: with no uc_link set, that would end the thread.
  self.Yield();
}

void Coroutine::Switch(ucontext_t& from, ucontext_t& to, Stack target) {
  void* saved = nullptr;
  if (__sanitizer_start_switch_fiber) {
    // A null slot says that the ended stack will not run again, so its fake frames can be freed.
    __sanitizer_start_switch_fiber(ended_ ? nullptr : &saved, target.bottom, target.size);
  }
  swapcontext(&from, &to);
  if (__sanitizer_finish_switch_fiber) __sanitizer_finish_switch_fiber(saved, nullptr, nullptr);
}

void Coroutine::Resume() {
  if (ended_) return;
  starting = this;
  running_ = true;
  Switch(caller_, own_, {memory_, kStackSize});
}

void Coroutine::Yield() {
  running_ = false;
  Switch(own_, caller_, callerStack_);
}

}  // namespace kiv::test
