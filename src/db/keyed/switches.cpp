#include "db/keyed/switches.h"

#include "db/isam/pair.h"
#include "db/record_hooks.h"
#include "platform/environment.h"
#include "qz/base/clock.h"

namespace kiv {
namespace {

constexpr uint32_t kSecondsBetweenPumps = 3;

}  // namespace

KeyedSwitches& Keyed_Switches() {
  static KeyedSwitches switches;
  return switches;
}

void Keyed_Engine_Start() {
  Keyed_Switches().traceEngine = environment::Get("QZ_LOG_CTREE").has_value();
  // Peers must not take a long rebuild, or a long wait for a file, for a dead connection.
  isam::Set_Idle_Hook([lastPump = Clock_Time_Seconds()]() mutable {
    const uint32_t now = Clock_Time_Seconds();
    if (now - lastPump <= kSecondsBetweenPumps || !Record_Hooks().pumpNetwork) return;
    lastPump = now;
    Record_Hooks().pumpNetwork();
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
