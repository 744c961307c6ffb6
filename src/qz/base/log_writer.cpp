#include "qz/base/log_writer.h"

#include <utility>

namespace kiv {
namespace {

constexpr std::chrono::seconds kLongestStop{20};

std::string_view Text_Of(const BlockPool::Block& block) {
  const std::span<char> bytes = BlockPool::Bytes(block);
  return {bytes.data(), bytes.size()};
}

}  // namespace

void LogWriter::Start() {
  std::lock_guard lock(controlMutex_);
  if (running_) return;
  thread_ = std::thread([this] { Run(); });
  running_ = true;
}

void LogWriter::Write(std::string_view text) {
  if (!running_ || IsWriterThread()) return output_.write(text);
  BlockPool::Block block = pool_.Alloc(text.size());
  if (!block) return;
  text.copy(block.get(), text.size());
  queue_.PutData(kLine, {std::move(block)}, text.size());
}

void LogWriter::Close() {
  if (IsWriterThread()) return output_.close();
  std::unique_lock lock(controlMutex_);
  if (!running_) return output_.close();
  const std::future<void> closed = Ask(kClose);
  lock.unlock();
  closed.wait();
}

void LogWriter::Stop() {
  if (IsWriterThread()) return;  // the output is ending the process
  std::lock_guard lock(controlMutex_);
  if (!running_) return;
  if (Ask(kStop).wait_for(kLongestStop) == std::future_status::ready) {
    thread_.join();
    threadId_ = std::thread::id();
  } else {
    thread_.detach();
  }
  running_ = false;
}

std::optional<std::string_view> LogWriter::TakePending() {
  while (auto message = queue_.TryGet()) {
    if (message->type != kLine) continue;
    const std::string_view text = Text_Of(message->data.text);
    message->data.text.release();  // the crashed thread may hold the pool's lock
    return text;
  }
  return std::nullopt;
}

std::future<void> LogWriter::Ask(Request request) {
  std::promise<void> done;
  std::future<void> answer = done.get_future();
  queue_.PutData(request, {nullptr, std::move(done)}, 0);
  return answer;
}

void LogWriter::Run() {
  threadId_ = std::this_thread::get_id();
  bool needsFlush = false;
  while (true) {
    if (!queue_.Wait(output_.idleTime)) {
      if (std::exchange(needsFlush, false)) output_.flush();
      continue;
    }
    auto message = output_.throttlesProducers ? queue_.GetThrottled() : queue_.Get();
    if (!message) continue;
    if (message->type == kLine) {
      output_.write(Text_Of(message->data.text));
      needsFlush = true;
      continue;
    }
    queue_.ReleaseProducers();
    output_.close();
    message->data.done->set_value();
    if (message->type == kStop) return;
  }
}

}  // namespace kiv
