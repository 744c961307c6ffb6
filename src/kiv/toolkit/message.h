// Numbered messages: how programs, controls and other threads talk to a window.
#pragma once

#include <any>
#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

#include "kiv/toolkit/message_numbers.h"
#include "kiv/toolkit/window_handle.h"

namespace kiv {

// The parameters are only ever numbers, since a program can choose them. Objects travel in the
// payload, where a handler may also leave its result for the sender.
struct Message {
  uint32_t number = 0;
  int64_t wParam = 0;
  int64_t lParam = 0;
  std::any payload;

  // Null unless the payload is exactly a T.
  template <typename T>
  T* Payload() {
    return std::any_cast<T>(&payload);
  }
};

// The payload of a message to which a program passed a variable by address.
using ProgramBytes = std::span<uint8_t>;

struct SelectionQuery {
  int32_t part = 0;
  int32_t first = 0;
  int32_t second = 0;
};

constexpr uint16_t Low_Word(int64_t parameter) { return static_cast<uint16_t>(parameter); }
constexpr uint16_t High_Word(int64_t parameter) { return static_cast<uint16_t>(parameter >> 16); }

// Calls the window at once. A dead window and an unknown number answer 0. GUI thread only.
int64_t Send_Message(WindowHandle window, Message& message);
int64_t Send_Message(WindowHandle window, uint32_t number, int64_t wParam = 0, int64_t lParam = 0);

// Queues the message for the event loop, first in, first out. These five suit any thread.
void Post_Message(WindowHandle window, Message message);
void Post_Message(WindowHandle window, uint32_t number, int64_t wParam = 0, int64_t lParam = 0);
// Does nothing while that number is queued for the window.
void Post_Message_Once(WindowHandle window, uint32_t number, int64_t wParam = 0,
                       int64_t lParam = 0);
bool Is_Message_Queued(WindowHandle window, uint32_t number);
// Returns how many there were. WindowHandle::None takes them from every window.
int Remove_Queued_Messages(WindowHandle window, uint32_t number);

// Posts the message after the delay. While one waits, further ones for that window are dropped.
void Delayed_Post_Message(WindowHandle window, uint32_t number, int64_t wParam, int64_t lParam,
                          std::chrono::milliseconds delay);
// Drops all that wait.
void Delayed_Post_Stop();
void Trace_Redisplay_Completed(WindowHandle window, std::string_view outcome);

// Starts or restarts a repeating timer. It reaches MessageTarget::OnTimer when no message is
// queued, and goes on firing in loops nested inside its own handler.
void Set_Timer(WindowHandle window, int id, std::chrono::milliseconds period);
void Kill_Timer(WindowHandle window, int id);
// Delivers one tick of that id, unless one is already due.
void Post_Timer_Tick(WindowHandle window, int id);

// The window gets one tick of kIdleTimer each time the loop runs out of other work.
inline constexpr int kIdleTimer = 1;
void Set_Idle_Window(WindowHandle window);

}  // namespace kiv
