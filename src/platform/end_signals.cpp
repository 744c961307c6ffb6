/*
 * Turns the first end signal into a number kept in an atomic and one byte in a pipe, which wakes
 * whatever polls the read end. Catch_End_Signals makes the pipe before it installs the handler,
 * and unblocks the signals last, so that a held one finds both ready. Nothing here reads the byte.
 */
#include "platform/end_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

namespace kiv {
namespace {

constexpr int kSignalExitBase = 128;
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

constinit struct {
  std::atomic<int> received = 0;
  int readEnd = -1;
  int writeEnd = -1;
} state;

// A handler may interrupt a thread that holds a lock, so an atomic built on one could deadlock.
static_assert(std::atomic<int>::is_always_lock_free);

// Only what is safe in a handler: an atomic exchange, write(2) and _exit(2).
void On_End_Signal(int number) {
  const int savedErrno = errno;
  int none = 0;
  // Only the first signal finds 0 here; a later one exits at once, with 143 for TERM (128 + 15).
  if (!state.received.compare_exchange_strong(none, number)) _exit(kSignalExitBase + number);
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(state.writeEnd, &byte, 1);
  errno = savedErrno;
}

bool Was_Ignored(int number) {
  struct sigaction former {};
  return sigaction(number, nullptr, &former) == 0 && former.sa_handler == SIG_IGN;
}

sigset_t End_Signal_Set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : kEndSignals) sigaddset(&set, number);
  return set;
}

}  // namespace

void Catch_End_Signals() {
  // An existing pipe means that an earlier call did the work.
  if (state.writeEnd >= 0) return;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  state.readEnd = ends[0];
  state.writeEnd = ends[1];

  struct sigaction action {};
  action.sa_handler = On_End_Signal;
  // Blocking calls elsewhere go on; the loops that must notice wait on the descriptor.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int number : kEndSignals) {
    if (!Was_Ignored(number)) sigaction(number, &action, nullptr);
  }
  const sigset_t held = End_Signal_Set();
  pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

void Hold_End_Signals() {
  const sigset_t held = End_Signal_Set();
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

int End_Signal() { return state.received.load(std::memory_order_relaxed); }

int End_Signal_Descriptor() { return state.readEnd; }

bool Wait_For_End_Signal(std::chrono::milliseconds limit) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + limit;
  while (!End_Was_Asked()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) return false;
    if (state.readEnd < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(left));
      return false;
    }
    pollfd readable{.fd = state.readEnd, .events = POLLIN, .revents = 0};
    // Whether woken by the byte, interrupted or timed out, the loop looks again at the signal and
    // the time left.
    poll(&readable, 1, static_cast<int>(left));
  }
  return true;
}

int Exit_Status_After_Signal(int normal) {
  const int number = End_Signal();
  return number != 0 ? kSignalExitBase + number : normal;
}

}  // namespace kiv
