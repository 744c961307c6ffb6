/*
 * Keeps the settings of keyed files in one static object that the setters change in place.
 * Starting also gives the engine an idle hook, which stopping takes away again.
 */
#include "db/keyed/switches.h"

#include "db/idle_poll.h"
#include "db/isam/pair.h"
#include "platform/environment.h"

namespace kiv {

KeyedSwitches& Keyed_Switches() {
  static KeyedSwitches switches;
  return switches;
}

void Keyed_Engine_Start() {
  // Only the variable's presence counts, so even a value of 0 turns tracing on.
  Keyed_Switches().traceEngine = environment::Get("QZ_LOG_CTREE").has_value();
  Net_Idle_Poll(true);
  isam::Set_Idle_Hook([] {
    Net_Idle_Poll();
    Serve_Windows_While_Waiting();
  });
}

void Keyed_Engine_Stop() { isam::Set_Idle_Hook({}); }

void Set_Quiet_Open(bool on) { Keyed_Switches().quiet = on; }

void Set_Rebuild_Hook(std::function<void()> hook) {
  Keyed_Switches().rebuildHook = std::move(hook);
}

void Set_Structure_Check(bool on) { Keyed_Switches().checkStructure = on; }

void Set_Identification(bool on) { Keyed_Switches().identifying = on; }

}  // namespace kiv
