// A function with a stack of its own, which takes turns with its caller on one thread.
#pragma once

#include <ucontext.h>

#include <functional>

namespace kiv::test {

class Coroutine {
 public:
  // The body must not throw, and must have ended before this is destroyed.
  explicit Coroutine(std::function<void()> body);
  ~Coroutine();
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;

  // From outside: runs the body until it yields or ends.
  void Resume();
  // From the body.
  void Yield();

  bool IsRunning() const { return running_; }
  bool HasEnded() const { return ended_; }

 private:
  struct Stack {
    const void* bottom = nullptr;
    size_t size = 0;
  };

  static void Enter();
  void Switch(ucontext_t& from, ucontext_t& to, Stack target);

  std::function<void()> body_;
  void* memory_;
  ucontext_t own_{};
  ucontext_t caller_{};
  Stack callerStack_;
  bool running_ = false;
  bool ended_ = false;
};

}  // namespace kiv::test
