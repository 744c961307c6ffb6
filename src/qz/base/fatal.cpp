/*
 * Keeps one error state, one exit callback and a list of exit actions for the whole process, all
 * guarded by one mutex. A fatal error stores its code and texts, runs the callback, shows the
 * message and ends in Exit_Process, which runs the actions and flushes the C streams before it
 * leaves. The callback and the actions run with the mutex released, so they may themselves call
 * these functions.
 */
#include "qz/base/fatal.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "qz/base/message_box.h"

namespace kiv {
namespace {

constexpr std::size_t kLongestFatalMessage = 255;

struct ErrorState {
  std::int16_t code = 0;
  std::string text;
  std::string detail;
};

struct ExitState {
  std::mutex mutex;
  ErrorState error;
  std::function<void(bool)> exitCallback;
  std::vector<std::function<void()>> exitActions;
};

// Never destroyed: it is used on the way out.
ExitState& State() {
  static auto* state = new ExitState;
  return *state;
}

ErrorState Current_Error() {
  std::lock_guard lock(State().mutex);
  return State().error;
}

// Each action is taken off the list before it runs, so one that itself exits is not run again.
void Run_Exit_Actions() {
  std::unique_lock lock(State().mutex);
  auto& actions = State().exitActions;
  // The list is looked at again under the lock after each action, so an action that a running one
  // adds is run too, as the next.
  while (!actions.empty()) {
    const std::function<void()> action = std::move(actions.back());
    actions.pop_back();
    lock.unlock();
    action();
    lock.lock();
  }
}

// Goes straight to Exit_Process: the exit actions run, but the exit callback does not.
void Out_Of_Memory() {
  std::set_new_handler([] { std::_Exit(EXIT_FAILURE); });  // should even the message not fit
  Show_Message("No hay memoria. Se cancela el programa");
  Exit_Process(EXIT_FAILURE);
}

}  // namespace

void Set_Error_State(std::int16_t code, std::string_view text, std::string_view detail) {
  // The texts are copied before the lock is taken: should that allocation fail, Out_Of_Memory ends
  // in Run_Exit_Actions, which needs the same mutex.
  ErrorState error{code, std::string(text), std::string(detail)};
  std::lock_guard lock(State().mutex);
  State().error = std::move(error);
}

void Clear_Error_State() { Set_Error_State(0, {}); }

// Works on a copy of the error taken before the callback runs, so a callback that sets another
// error does not change the message. Code 256 has a low byte of 0 and therefore exits with 1.
void Fatal_Exit() {
  const ErrorState error = Current_Error();
  if (error.code == 0) Exit_Success();
  Run_Exit_Callback(true);
  const std::string message = fmt::format("ERROR {}: {} {}", error.code, error.text, error.detail);
  Show_Message(message.substr(0, kLongestFatalMessage));
  // Only the low byte reaches the parent, and a failure must not read as success.
  Exit_Process(static_cast<std::uint8_t>(error.code) != 0 ? error.code : EXIT_FAILURE);
}

void Fatal_Error(std::string_view text, std::string_view detail) {
  Set_Error_State(1, text, detail);
  Fatal_Exit();
}

void Fatal_Text(std::string_view text) { Fatal_Error(text, {}); }

void Fatal_Disk_Full(std::string_view file) {
  Fatal_Error("No hay espacio en el disco, o error al escribir en archivo", file);
}

void Fatal_Bad_End_Of_File(std::string_view file) { Fatal_Error("Anormal fin de archivo", file); }

void Fatal_No_File(std::string_view file) { Fatal_Error("No existe el archivo", file); }

void Fatal_File_Exists(std::string_view file) { Fatal_Error("Ya existe el archivo", file); }

void Fatal_Seek_Error(std::string_view file) {
  Fatal_Error("Error de posicionamiento, archivo", file);
}

void Fatal_No_Start_Dir(std::string_view directory) {
  Fatal_Error("No se puede ubicar en directorio de inicio", directory);
}

void Exit_Success() {
  Run_Exit_Callback(false);
  Exit_Process(EXIT_SUCCESS);
}

void Exit_Failure() {
  Run_Exit_Callback(true);
  Exit_Process(EXIT_FAILURE);
}

void Set_Exit_Callback(std::function<void(bool failed)> callback) {
  std::lock_guard lock(State().mutex);
  State().exitCallback = std::move(callback);
}

bool Has_Exit_Callback() {
  const std::lock_guard lock(State().mutex);
  return static_cast<bool>(State().exitCallback);
}

void Run_Exit_Callback(bool failed) {
  std::unique_lock lock(State().mutex);
  // Taken and cleared under one lock, so of two threads that exit together only one gets the
  // callback, and a callback that itself exits finds none.
  const auto callback = std::exchange(State().exitCallback, nullptr);
  lock.unlock();
  if (callback) callback(failed);
}

void Exit_Process(int code) {
  Run_Exit_Actions();
  // _Exit does not flush C streams, and the actions may have written to them, so this comes after
  // the actions.
  std::fflush(nullptr);
  std::_Exit(code);
}

void At_Process_Exit(std::function<void()> action) {
  // The static makes the registration happen once. _Exit skips atexit handlers, so this one serves
  // a return from main or a call of exit.
  [[maybe_unused]] static const int registered = std::atexit(Run_Exit_Actions);
  std::lock_guard lock(State().mutex);
  State().exitActions.push_back(std::move(action));
}

void Exit_When_Out_Of_Memory() { std::set_new_handler(Out_Of_Memory); }

}  // namespace kiv
