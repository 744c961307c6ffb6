// What the interpreter needs from the layers above it. Each subsystem fills in its own members
// from its Install function. The defaults are those of a run-time without that subsystem: upkeep
// does nothing, and a request that cannot be met is an error. Called on the interpreter's thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qz/base/runtime_error.h"
#include "qz/interpreter/control_code.h"
#include "qz/program/numbers.h"

namespace kiv {

struct ObjectDef;
enum class ControlCode : uint16_t;

enum class WindowMode { Display, Accept, AcceptAtEnd, Modify, Process };

// Called when the entry of a record ends, with whether the user cancelled it.
using EntryCallback = std::function<void(const ObjectDef& object, bool cancelled)>;

struct WindowHooks {
  // Between start-up and shut-down: returns at once without a main window, else when that is gone.
  std::function<void()> runMessageLoop;

  // Upkeep. The first three run every 20 statements, once `upkeepWanted` is set by the first
  // window.
  bool upkeepWanted = false;
  std::function<void()> processDueEffects;
  std::function<void()> refreshTickers;
  std::function<void()> flushMouseMoves;
  std::function<void(std::chrono::milliseconds)> pumpMessagesFor;
  std::function<int()> nestedLoopDepth;

  // Finishing: stops the colour animations and closes all windows but the first `kept`.
  std::function<void(size_t kept)> closeAllWindows;

  // The default actions of phases: finds or creates the object's window and runs it in that mode.
  std::function<void(const ObjectDef&, WindowMode)> runWindow;
  std::function<void(const ObjectDef&, EntryCallback)> setEntryCallback;

  // Redisplays the object's open window, or one item in it: at once, or once, a little later.
  std::function<void(const ObjectDef& window, bool later)> refreshWindow;
  std::function<void(const ObjectDef& window, const ObjectDef& item, bool later)> redisplayItem;

  // Offers an event code to the object, with no window. Unset, only the key tables are searched.
  std::function<void(const ObjectDef&, uint16_t code)> dispatchObjectEvent;

  std::function<RuntimeError(ObjectId window)> activateWindow;
  std::function<void(uint16_t label, bool enabled)> enableControl;
  std::function<std::optional<ObjectId>(std::string_view title)> findWindowByTitle;

  // Moves the view to the record under the cursor of the current window's grid; false without one.
  std::function<bool(FileNumber, ViewNumber)> positionUnderCursor;

  // Unset, a tip goes to standard error, a tone is silent, and no sound file can be played.
  std::function<void(std::string_view text)> showTip;
  std::function<void(int frequency, int milliseconds)> beepTone;
  // None once the sound has started; SoundNotWave for a file that is not one.
  std::function<RuntimeError(std::string_view file)> playSound;

  // Marks the module for reload, closes its windows and later releases it. Unset, all at once.
  std::function<void(ModuleNumber)> closeWindowsOfModule;

  // After QZLIB changed the user library.
  std::function<void()> reloadImages;

  // Stops the main window's timer and answers its title; none without one.
  std::function<std::optional<std::string>()> haltMainWindow;
};

struct ReportHooks {
  // While RunContext::reportDepth is above 0: the default action of VISUALIZAR, and DESPLEGAR.
  std::function<ControlCode(const ObjectDef&)> outputObject;
  std::function<void(const ObjectDef&)> displayObject;
  // While true, SIGUIENTE_REGISTRO does nothing.
  std::function<bool()> ignoresNextRecord;
  // About every 26 seconds.
  std::function<void()> releaseExportMaps;
};

struct NetworkHooks {
  // One pass; none when the network is not started.
  std::function<std::optional<RuntimeError>()> pump;
  std::function<void(uint16_t eventIndex)> broadcastEvent;
  std::function<void()> resumeReceiving;  // LIBERAR_RECURSO of a message's resource
  std::function<void()> checkTimeouts;    // about every 26 seconds
  std::function<void()> flushSockets;     // before timers follow a clock adjustment
  std::function<void()> shutdown;  // with the timed events, maybe twice; frees the subscriptions
  std::function<void(std::string_view file)> loadKeyList;  // CLAVES
};

struct ProcessHooks {
  // SISTEMA: false when the program could not be started.
  std::function<bool(std::string_view command, uint8_t window)> runProgram;
  std::function<void()> restartViaLauncher;
};

WindowHooks& Window_Hooks();
ReportHooks& Report_Hooks();
NetworkHooks& Network_Hooks();
ProcessHooks& Process_Hooks();

// Calls a hook unless it is unset.
template <typename Hook, typename... Args>
void Call_If_Set(const Hook& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}

}  // namespace kiv
