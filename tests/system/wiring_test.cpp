// Every statement and built-in function that the language knows has a handler, and every hook that
// a layer declares for those above it is filled, once the run-time is wired as `kiv` wires it: none
// can pass for success by doing nothing.
#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "db/isam/pair.h"
#include "db/keyed/switches.h"
#include "db/record_hooks.h"
#include "db/tables/table_network.h"
#include "hidevice/install.h"
#include "kiv/controls/block/block_hooks.h"
#include "kiv/forms/effect_hooks.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/subsystems.h"
#include "kiv/window_services/window_statements.h"
#include "net/messages/message_hooks.h"
#include "net/nodes/node_hooks.h"
#include "net/security/proxy_prompt.h"
#include "qz/base/clock.h"
#include "qz/base/fatal.h"
#include "qz/base/log_hooks.h"
#include "qz/base/message_box.h"
#include "qz/base/streams.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/statement_table.h"
#include "solver/output_lines.h"

namespace kiv {
namespace {

// Works for a one-byte code type that has both Is_Known and Has_Handler. Numbers that name no code
// are passed over, so a gap in the numbering is no failure. The answer is in plain numbers, which
// the failed expectation then prints.
template <typename Code>
std::vector<int> Known_Codes_Without_Handler() {
  std::vector<int> missing;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int value = 0; value <= std::numeric_limits<uint8_t>::max(); ++value) {
    const auto code = static_cast<Code>(value);
    if (Is_Known(code) && !Has_Handler(code)) missing.push_back(value);
  }
  return missing;
}

// A hook as it stood when its table was made: `set` is a copy of the state, not a view of it, and
// does not follow a later change.
struct Hook {
  std::string_view name;
  bool set = false;
};

// `name` comes before the dot in names such as "WindowHooks.showTip", by which kUnsetOnPurpose
// knows a hook.
struct HookTable {
  std::string_view name;
  std::vector<Hook> hooks;
};

// The bytes of a table of that many hooks, and of flags beside them. A member added to a table
// without a line below fails to build.
constexpr size_t Room_For(size_t hooks, size_t flags = 0) {
  // In the usual standard libraries a std::function takes the same room whatever its signature, so
  // void() can stand for every hook. Flags are rounded up to the alignment, as a struct is padded:
  // with functions of 32 bytes aligned to 8, 22 hooks and one flag give 704 + (1 + 7) / 8 * 8 =
  // 712, and no flags add nothing.
  constexpr size_t kHook = sizeof(std::function<void()>);
  return hooks * kHook + (flags + alignof(std::function<void()>) - 1) /
                             alignof(std::function<void()>) * alignof(std::function<void()>);
}

// Each count of hooks equals the number of HOOK entries for that table in Hook_Tables. When a hook
// is added the build stops here; raise the count and add the entry together, or the new hook is
// never looked at. The flag of WindowHooks is not a hook and has no entry.
static_assert(sizeof(WindowHooks) == Room_For(22, 1));
static_assert(sizeof(ReportHooks) == Room_For(4));
static_assert(sizeof(NetworkHooks) == Room_For(7));
static_assert(sizeof(ProcessHooks) == Room_For(2));
static_assert(sizeof(LogHooks) == Room_For(11));
static_assert(sizeof(RecordHooks) == Room_For(14));
static_assert(sizeof(NodeHooks) == Room_For(8));
static_assert(sizeof(ReplicationHooks) == Room_For(2));
static_assert(sizeof(RemoteFileHooks) == Room_For(5));
static_assert(sizeof(TransferHooks) == Room_For(7));
// MessageHooks holds the three tables before it as members and has eight hooks of its own, so only
// those eight are counted by Room_For here.
static_assert(sizeof(MessageHooks) == sizeof(ReplicationHooks) + sizeof(RemoteFileHooks) +
                                          sizeof(TransferHooks) + Room_For(8));
static_assert(sizeof(BlockHooks) == Room_For(2));
static_assert(sizeof(WindowStatementHooks) == Room_For(8));
static_assert(sizeof(FormHooks) == Room_For(26));
static_assert(sizeof(EffectHooks) == Room_For(13));

// Reads a variable called `hooks` where it is used, which each block below declares for its own
// table. The name and the state come from the same member, so they cannot drift apart. The cast is
// needed because std::function turns into a bool only explicitly.
#define HOOK(member) \
  Hook { #member, static_cast < bool>(hooks.member) }

// Reads the hooks afresh at each call, so it has to be called after the installation in
// SetUpTestSuite; earlier, the hooks filled there would show as unset.
std::vector<HookTable> Hook_Tables() {
  std::vector<HookTable> tables;
  {
    // The braces limit `hooks` to one table, so that the next block can use the name again for
    // another type.
    const auto& hooks = Window_Hooks();
    tables.push_back({"WindowHooks", {HOOK(runMessageLoop),    HOOK(processDueEffects),
                                      HOOK(refreshTickers),    HOOK(flushMouseMoves),
                                      HOOK(pumpMessagesFor),   HOOK(nestedLoopDepth),
                                      HOOK(closeAllWindows),   HOOK(runWindow),
                                      HOOK(setEntryCallback),  HOOK(refreshWindow),
                                      HOOK(redisplayItem),     HOOK(dispatchObjectEvent),
                                      HOOK(activateWindow),    HOOK(enableControl),
                                      HOOK(findWindowByTitle), HOOK(positionUnderCursor),
                                      HOOK(showTip),           HOOK(beepTone),
                                      HOOK(playSound),         HOOK(closeWindowsOfModule),
                                      HOOK(reloadImages),      HOOK(haltMainWindow)}});
  }
  {
    const auto& hooks = Report_Hooks();
    tables.push_back({"ReportHooks",
                      {HOOK(outputObject), HOOK(displayObject), HOOK(ignoresNextRecord),
                       HOOK(releaseExportMaps)}});
  }
  {
    const auto& hooks = Network_Hooks();
    tables.push_back({"NetworkHooks",
                      {HOOK(pump), HOOK(broadcastEvent), HOOK(resumeReceiving), HOOK(checkTimeouts),
                       HOOK(flushSockets), HOOK(shutdown), HOOK(loadKeyList)}});
  }
  {
    const auto& hooks = Process_Hooks();
    tables.push_back({"ProcessHooks", {HOOK(runProgram), HOOK(restartViaLauncher)}});
  }
  {
    const auto& hooks = Log_Hooks();
    tables.push_back(
        {"LogHooks",
         {HOOK(sourceName), HOOK(applicationName), HOOK(procedureIsRunning), HOOK(addMessageLine),
          HOOK(recordError), HOOK(messageText), HOOK(fileName), HOOK(takeStorageError),
          HOOK(takeStorageReason), HOOK(postText), HOOK(lostServer)}});
  }
  {
    const auto& hooks = Record_Hooks();
    tables.push_back(
        {"RecordHooks",
         {HOOK(programIsEnding), HOOK(runTrigger), HOOK(buildGroupKey), HOOK(groupSelectsRecord),
          HOOK(selectionSource), HOOK(selectedRecord), HOOK(serveWindowsWhileWaiting),
          HOOK(pumpNetwork), HOOK(broadcastRecordEvent), HOOK(notifyRemoteReaders),
          HOOK(openRemoteRequest), HOOK(closeRemoteRequests), HOOK(remoteRequestState),
          HOOK(requestMore)}});
  }
  {
    const auto& hooks = Node_Hooks();
    tables.push_back(
        {"NodeHooks",
         {HOOK(onNodeAdded), HOOK(onNodeRemoved), HOOK(startAgent), HOOK(onBytesSent),
          HOOK(onLinkClosed), HOOK(stopTransferQueue), HOOK(onPeersCleared), HOOK(beforeSending)}});
  }
  {
    // The three tables inside Message_Hooks are listed under their own type names, so a hook here
    // is called "ReplicationHooks.announce", with no mention of MessageHooks.
    const auto& hooks = Message_Hooks().replication;
    tables.push_back({"ReplicationHooks", {HOOK(onTableEvent), HOOK(announce)}});
  }
  {
    const auto& hooks = Message_Hooks().remoteFiles;
    tables.push_back({"RemoteFileHooks",
                      {HOOK(onMessage), HOOK(compileFilter), HOOK(startQuery), HOOK(setProcedure),
                       HOOK(askNextPage)}});
  }
  {
    const auto& hooks = Message_Hooks().transfers;
    tables.push_back({"TransferHooks",
                      {HOOK(useAgent), HOOK(disconnectAgent), HOOK(stopAgent), HOOK(download),
                       HOOK(upload), HOOK(checkDirectory), HOOK(onTransferMessage)}});
  }
  {
    // Only the hooks that belong to MessageHooks directly; its three inner tables have had their
    // blocks above.
    const auto& hooks = Message_Hooks();
    tables.push_back(
        {"MessageHooks",
         {HOOK(startPacking), HOOK(isKnownPage), HOOK(servePage), HOOK(sendFixMessage),
          HOOK(storeFixText), HOOK(setFixSequence), HOOK(signalSolver), HOOK(requestTick)}});
  }
  {
    const auto& hooks = Block_Hooks();
    tables.push_back({"BlockHooks", {HOOK(exportTable), HOOK(setRemotePaging)}});
  }
  {
    const auto& hooks = Window_Statement_Hooks();
    tables.push_back(
        {"WindowStatementHooks",
         {HOOK(presentObject), HOOK(applySort), HOOK(savePlacements), HOOK(restorePlacements),
          HOOK(sendKeys), HOOK(keypadKeyAt), HOOK(assignKeypadKey), HOOK(assignGamePadKey)}});
  }
  {
    const auto& hooks = Form_Hooks();
    tables.push_back(
        {"FormHooks", {HOOK(buildMenu),          HOOK(openToolBarWindow), HOOK(runReport),
                       HOOK(updateChecks),       HOOK(hideTips),          HOOK(makeToolTip),
                       HOOK(makeCustomToolTip),  HOOK(loadIcon),          HOOK(defaultIcon),
                       HOOK(updateShadow),       HOOK(showShadow),        HOOK(isFirstInstance),
                       HOOK(publishMainWindow),  HOOK(nameTaskBarGroup),  HOOK(addTrayIcon),
                       HOOK(removeTrayIcon),     HOOK(trayNotify),        HOOK(applyAppBar),
                       HOOK(removeAppBar),       HOOK(savedState),        HOOK(windowRestored),
                       HOOK(resumeRestore),      HOOK(pendingPackets),    HOOK(processedMessages),
                       HOOK(handleCloseRequest), HOOK(writeDump)}});
  }
  {
    const auto& hooks = Effect_Hooks();
    tables.push_back({"EffectHooks",
                      {HOOK(conditionHolds), HOOK(schedule), HOOK(restartWindow),
                       HOOK(removeWindow), HOOK(activeForWindow), HOOK(schemeChanged),
                       HOOK(scheduleCell), HOOK(restartCell), HOOK(removeFile), HOOK(reloadRecord),
                       HOOK(stepRecord), HOOK(suspend), HOOK(setRefreshing)}});
  }
  // The hooks that a layer fills through a function of their own, one each.
  tables.push_back({"Single",
                    {{"Set_Exit_Callback", Has_Exit_Callback()},
                     {"Set_Open_Error_Callback", Has_Open_Error_Callback()},
                     {"Set_Message_Presenter", Has_Message_Presenter()},
                     {"Set_Beeper", Has_Beeper()},
                     {"Clock_Set_Reset_Callback", Clock_Has_Reset_Callback()},
                     {"Clock_Set_Offset_Callback", Clock_Has_Offset_Callback()},
                     {"Set_Rebuild_Hook", static_cast<bool>(Keyed_Switches().rebuildHook)},
                     {"isam::Set_Idle_Hook", isam::Has_Idle_Hook()},
                     {"Set_Table_Network", Table_Network() != nullptr},
                     {"Set_Table_Event_Log", Has_Table_Event_Log()},
                     {"Set_Proxy_Prompt", Get_Proxy_Prompt() != nullptr},
                     {"Set_Solver_Line_Callback", Has_Solver_Line_Callback()}}});
  // The entries under "Single" have no struct whose size could be checked, so a new function of
  // that kind must be added to them by hand.
  return tables;
}

#undef HOOK

// Hooks left unset at this step on purpose, and why. The test also fails when one of these
// becomes filled, so that the list stays true.
const std::map<std::string, std::string_view, std::less<>> kUnsetOnPurpose = {
    {"WindowHooks.showTip",
     "filled when the first window starts the toolkit; before that a tip goes to standard error, "
     "as a message box does"},
    {"MessageHooks.storeFixText",
     "this run-time carries no FIX engine, so a FIX text is logged as having no message"},
    {"Single.Set_Beeper",
     "filled when the first window starts the toolkit; before that a terminal gets its bell"},
    {"Single.Clock_Set_Offset_Callback", "filled when a program is loaded and its timers made"},
    {"Single.isam::Set_Idle_Hook",
     "filled when a program's file table is made, and emptied when it is freed"},
    {"Single.Set_Exit_Callback",
     "no layer has work for the moment before an exit; what must reach the disk is given to "
     "At_Process_Exit"},
    {"Single.Set_Table_Event_Log",
     "no setting makes the published tables' remote log active or names its target, so the "
     "tables send it nothing"},
    {"Single.Set_Solver_Line_Callback",
     "this run-time carries no matching engine to read the solver's output, which is discarded"},
};

// With false it finds the hooks that are unset and not excused, with true those that are set
// although excused; a hook that is as kUnsetOnPurpose says is in neither answer. showTip, for
// example, is unset and listed: false drops it for being listed, true for being unset. Once
// filled, it would appear under true.
std::vector<std::string> Hooks_Where(bool wantedSet) {
  std::vector<std::string> found;
  for (const HookTable& table : Hook_Tables()) {
    for (const Hook& hook : table.hooks) {
      // This must match a key of kUnsetOnPurpose letter for letter. If a listed hook is renamed
      // and its entry is not, the hook is reported as unset.
      std::string name = std::string(table.name) + "." + std::string(hook.name);
      if (hook.set == wantedSet && kUnsetOnPurpose.contains(name) == wantedSet) {
        found.push_back(std::move(name));
      }
    }
  }
  return found;
}

class Wiring : public testing::Test {
 protected:
  // Runs once, before the first test of the suite, and what it fills stays for the tests that
  // follow. It loads no program and starts no window, which is why hooks filled at those moments
  // are listed in kUnsetOnPurpose.
  static void SetUpTestSuite() {
    Install_Subsystems();
    Install_Input_Devices();
  }
};

TEST_F(Wiring, EveryStatementHasAHandler) {
  EXPECT_THAT(Known_Codes_Without_Handler<Opcode>(), testing::IsEmpty());
}

// The same search through other overloads of Is_Known and Has_Handler, picked by the type of the
// code.
TEST_F(Wiring, EveryBuiltInFunctionHasAHandler) {
  EXPECT_THAT(Known_Codes_Without_Handler<BuiltinFunctionCode>(), testing::IsEmpty());
}

// Both directions are needed: the first finds a hook that nobody filled, the second an excuse that
// no longer holds.
TEST_F(Wiring, EveryHookIsFilled) {
  EXPECT_THAT(Hooks_Where(false), testing::IsEmpty()) << "unset";
  EXPECT_THAT(Hooks_Where(true), testing::IsEmpty()) << "set, though listed as unset on purpose";
}

}  // namespace
}  // namespace kiv
