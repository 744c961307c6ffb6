// A thread that takes finished log text to the disk, so that those who log never wait for it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "qz/base/block_pool.h"
#include "qz/base/message_queue.h"

namespace kiv {

// While the thread is not running, Write and Close do their work on the caller's thread. A writer
// must not be destroyed while it runs.
class LogWriter {
 public:
  struct Output {
    std::function<void(std::string_view)> write;
    std::function<void()> flush;  // after `idleTime` without text
    std::function<void()> close;
    std::chrono::milliseconds idleTime;
    bool throttlesProducers = false;
  };

  explicit LogWriter(Output output) : output_(std::move(output)) {}

  void Start();
  bool IsRunning() const { return running_; }

  void Write(std::string_view text);

  // Both return when the text written before is out and the output is closed; Stop gives up after
  // 20 seconds.
  void Close();
  void Stop();

  // Takes text from the thread, for a crash handler. It stays valid for the life of the process.
  std::optional<std::string_view> TakePending();

 private:
  enum Request { kStop = 1, kLine = 2, kClose = 3 };

  struct Payload {
    BlockPool::Block text;
    std::optional<std::promise<void>> done;
  };

  bool IsWriterThread() const { return std::this_thread::get_id() == threadId_; }
  std::future<void> Ask(Request request);
  void Run();

  static constexpr std::size_t kPoolChunkSize = 2'048'000;

  const Output output_;
  BlockPool pool_{kPoolChunkSize};
  MessageQueue<Payload> queue_;
  std::mutex controlMutex_;  // no close request may be queued behind the stop
  std::thread thread_;
  std::atomic<std::thread::id> threadId_;
  std::atomic<bool> running_ = false;
};

}  // namespace kiv
