#include "net/transfer/task_thread.h"

namespace kiv {

void TaskThread::Post(Task task, bool urgent) {
  std::lock_guard lock(mutex_);
  tasks_.insert(urgent ? tasks_.begin() : tasks_.end(), std::move(task));
  posted_.notify_one();
}

void TaskThread::Stop() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void TaskThread::Run(std::stop_token stop) {
  while (true) {
    std::unique_lock lock(mutex_);
    posted_.wait(lock, stop, [this] { return !tasks_.empty(); });
    if (stop.stop_requested()) return;
    const Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
  }
}

bool Sleep_For(std::chrono::milliseconds time, std::stop_token stop) {
  std::mutex mutex;
  std::unique_lock lock(mutex);
  std::condition_variable_any().wait_for(lock, stop, time, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace kiv
