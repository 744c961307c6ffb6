/*
 * Keeps a line of waiters for each declared resource and serves that line when the resource is
 * released. A waiter is either a suspended run or the function that dispatches a message, and both
 * kinds stand in one line in order of arrival. Reserving does not queue by itself: the caller has
 * to queue when the answer is false.
 */
#include "qz/interpreter/resources.h"

#include <deque>
#include <utility>
#include <variant>
#include <vector>

#include "qz/interpreter/frames.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/run_context.h"

namespace kiv {
namespace {

using QueuedMessage = std::function<void()>;
using Waiter = std::variant<SuspendedRun, QueuedMessage>;

struct Resource {
  bool busy = false;
  bool releasing = false;
  std::deque<Waiter> waiters;
};

struct {
  std::vector<Resource> resources;
  size_t queuedMessages = 0;
  bool releaseRequested = false;
} state;

Resource* Find_Resource(uint16_t number) {
  return number < state.resources.size() ? &state.resources[number] : nullptr;
}

void Serve(Waiter waiter) {
  if (SuspendedRun* run = std::get_if<SuspendedRun>(&waiter)) {
    Reinstate_Run(std::move(*run));
    Run_Statements();
  } else {
    std::get<QueuedMessage>(waiter)();
    // Counted down only after the dispatch has returned, so a message being handled is still in
    // the count.
    --state.queuedMessages;
  }
}

}  // namespace

bool Reserve_Resource(uint16_t number) {
  Resource* resource = Find_Resource(number);
  return resource == nullptr || !std::exchange(resource->busy, true);
}

void Queue_Procedure(uint16_t number) {
  Resource* resource = Find_Resource(number);
  if (resource == nullptr || Current_Frame() == nullptr) return;
  resource->waiters.emplace_back(Suspend_Run());
  // The frames of the suspended run are off the stack already; this word makes the run loop leave
  // without popping those of the enclosing run.
  Set_Control_Word(ControlCode::Suspended);
}

void Queue_Message(uint16_t number, std::function<void()> dispatch) {
  Resource* resource = Find_Resource(number);
  if (resource == nullptr) return dispatch();
  resource->waiters.emplace_back(std::move(dispatch));
  ++state.queuedMessages;
}

size_t Queued_Message_Count() { return state.queuedMessages; }

void Release_Resource(uint16_t number) {
  Resource* resource = Find_Resource(number);
  if (resource == nullptr || !resource->busy) return;
  // A waiter that releases the resource in its turn leaves the rest of the line to the release
  // under way: serving it from there would nest one run for each waiter.
  if (resource->releasing && !resource->waiters.empty()) return;

  if (!resource->waiters.empty()) {
    const NestedRunContext context;
    resource->releasing = true;
    while (!resource->waiters.empty()) {
      Waiter waiter = std::move(resource->waiters.front());
      // Out of the line before it runs, because a release from within looks at who still waits.
      // With A and B in line, A's release returns at once, while B's finds the line empty and
      // frees the resource.
      resource->waiters.pop_front();
      Serve(std::move(waiter));
    }
    resource->releasing = false;
  }
  resource->busy = false;
}

void Request_Resource_Release() { state.releaseRequested = true; }

void Release_Requested_Resource() {
  // The flag is cleared first, so a request made by the code that runs here stands for the next
  // call.
  if (std::exchange(state.releaseRequested, false)) Release_Resource(0);
}

void Alloc_Resources(size_t count) { state.resources.resize(count); }
// Waiters still in line are dropped without being run.
void Free_Resources() { state = {}; }

}  // namespace kiv
