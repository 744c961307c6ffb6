#include "net/messages/program_thread.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "net/messages/message_hooks.h"
#include "qz/interpreter/events.h"
#include "qz/interpreter/hooks.h"

namespace kiv {
namespace {

struct {
  std::mutex mutex;
  std::vector<std::function<void()>> tasks;
  std::atomic<bool> any = false;  // spares every pump the lock
} handedOver;

}  // namespace

void Run_On_Program_Thread(std::function<void()> task) {
  {
    std::lock_guard lock(handedOver.mutex);
    handedOver.tasks.push_back(std::move(task));
    handedOver.any = true;
  }
  Request_Pump();
}

void Request_Pump() {
  Wake_Event_Wait();
  Call_If_Set(Message_Hooks().requestTick);
}

void Run_Handed_Over_Tasks() {
  if (!handedOver.any) return;
  std::unique_lock lock(handedOver.mutex);
  const auto tasks = std::exchange(handedOver.tasks, {});
  handedOver.any = false;
  lock.unlock();
  for (const auto& task : tasks) task();
}

}  // namespace kiv
