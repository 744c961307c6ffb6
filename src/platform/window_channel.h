// Messages to a window of another process of the same user, over a Unix socket that is named by
// the process id. The receiver decides which message numbers it accepts.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/instance_lock.h"

namespace kiv {

// Waits for the window's answer. 0 when nobody listens, or no answer comes within `limit`.
int32_t Send_To_Window(WindowAddress address, uint32_t message,
                       std::chrono::milliseconds limit = std::chrono::seconds(60));

struct WindowRequest {
  uint32_t window = 0;
  uint32_t message = 0;
  Descriptor connection;

  // A request dropped without an answer counts as answered with 0.
  void Answer(int32_t result);
};

class WindowChannel {
 public:
  WindowChannel() = default;
  WindowChannel(const WindowChannel&) = delete;
  WindowChannel& operator=(const WindowChannel&) = delete;
  ~WindowChannel();

  bool Listen();

  // Readable when a request waits: for the caller's event loop.
  int Socket() const { return socket_.Get(); }

  // Nothing when none waits, or the sender is another user or does not speak the protocol.
  std::optional<WindowRequest> Accept();

 private:
  Descriptor socket_;
};

}  // namespace kiv
