// A thread that runs tasks one after another. Any thread may post.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace kiv {

class TaskThread {
 public:
  using Task = std::function<void()>;

  // An urgent task goes ahead of all that wait.
  void Post(Task task, bool urgent = false);

  // Waits for the running task and drops the others, also those posted later. Not from a task.
  void Stop();

 private:
  void Run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any posted_;
  std::deque<Task> tasks_;
  std::jthread thread_{[this](std::stop_token stop) { Run(stop); }};
};

// False when a stop cut the time short.
bool Sleep_For(std::chrono::milliseconds time, std::stop_token stop);

}  // namespace kiv
