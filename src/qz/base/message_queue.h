// A queue of messages from any number of threads to one consumer. It grows as needed.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace kiv {

template <typename Data = std::nullptr_t>
class MessageQueue {
 public:
  struct Message {
    int type = 0;
    std::string key;             // the message's bytes
    Data data{};                 // whatever travels with them
    std::size_t dataLength = 0;  // given to PutData

    // Only long messages count as pending.
    bool IsLong() const { return key.size() + dataLength > kLongestShortKey; }
  };

  // Keys are cut to the capacity; 0 means no limit.
  explicit MessageQueue(std::size_t keyCapacity = 0) : keyCapacity_(keyCapacity) {}

  // Every put waits while the consumer holds the producers (see GetThrottled).
  void Put(int type, std::string key, Data data = {}) {
    Insert({type, std::move(key), std::move(data)}, ordinary_);
  }
  // For bytes that travel in the data, not in the key.
  void PutData(int type, Data data, std::size_t length) {
    Insert({type, {}, std::move(data), length}, ordinary_);
  }
  // Ahead of every ordinary message, behind earlier ones put at the front.
  void PutFront(int type, std::string key, Data data = {}) {
    Insert({type, std::move(key), std::move(data)}, front_);
  }

  // Never waits; nothing when the queue is empty.
  std::optional<Message> Get() {
    std::lock_guard lock(mutex_);
    return Take();
  }

  // Get for a crash handler, whose own thread may hold the lock: nothing when the queue is busy.
  std::optional<Message> TryGet() {
    std::unique_lock lock(mutex_, std::try_to_lock);
    return lock ? Take() : std::nullopt;
  }

  // Get, holding the producers from when the backlog passes 10000 until it is well below again.
  std::optional<Message> GetThrottled() {
    std::lock_guard lock(mutex_);
    std::optional<Message> message = Take();
    if (holdMargin_ == 0 && pending_ > kBacklogLimit) {
      holdMargin_ = (pending_ - kBacklogLimit) / 3 + kLeastMargin;
      if (holdMargin_ >= kBacklogLimit) holdMargin_ = kBacklogLimit - kLeastMargin;
    } else if (holdMargin_ != 0 && pending_ < kBacklogLimit - holdMargin_) {
      EndHold();
    }
    return message;
  }

  void ReleaseProducers() {
    std::lock_guard lock(mutex_);
    EndHold();
  }

  // True as soon as there is a message; false when the time has passed without one.
  bool Wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [this] { return Size() != 0; });
  }

  void WaitForever() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return Size() != 0; });
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    front_.clear();
    ordinary_.clear();
    pending_ = 0;
    EndHold();
  }

  bool HasItems() const {
    std::lock_guard lock(mutex_);
    return Size() != 0;
  }

  bool HoldsProducers() const {
    std::lock_guard lock(mutex_);
    return holdMargin_ != 0;
  }

  // The long messages waiting.
  std::size_t Pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
  }

  // For status displays: the greatest backlog so far and one spare slot, in steps of 300.
  std::size_t SlotCount() const {
    std::lock_guard lock(mutex_);
    return (greatestSize_ / kSlotStep + 1) * kSlotStep;
  }

 private:
  static constexpr std::size_t kLongestShortKey = 4;
  static constexpr std::size_t kBacklogLimit = 10000;
  static constexpr std::size_t kLeastMargin = 100;
  static constexpr std::size_t kSlotStep = 300;

  std::size_t Size() const { return front_.size() + ordinary_.size(); }

  void Insert(Message message, std::deque<Message>& lane) {
    if (keyCapacity_ != 0 && message.key.size() > keyCapacity_) message.key.resize(keyCapacity_);
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return holdMargin_ == 0; });
    if (message.IsLong()) ++pending_;
    lane.push_back(std::move(message));
    greatestSize_ = std::max(greatestSize_, Size());
    arrived_.notify_one();
  }

  std::optional<Message> Take() {
    std::deque<Message>& lane = front_.empty() ? ordinary_ : front_;
    if (lane.empty()) return std::nullopt;
    Message message = std::move(lane.front());
    lane.pop_front();
    if (message.IsLong()) --pending_;
    return message;
  }

  void EndHold() {
    holdMargin_ = 0;
    released_.notify_all();
  }

  const std::size_t keyCapacity_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable released_;
  std::deque<Message> front_;
  std::deque<Message> ordinary_;
  std::size_t pending_ = 0;
  std::size_t holdMargin_ = 0;  // 0 while producers run freely
  std::size_t greatestSize_ = 0;
};

}  // namespace kiv
