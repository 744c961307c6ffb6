#include "kiv/forms/install.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "db/record_hooks.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/look/colour_animation.h"
#include "kiv/look/named_font.h"
#include "kiv/look/skin.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/mouse_moves.h"
#include "kiv/toolkit/toolkit.h"
#include "platform/end_signals.h"
#include "qz/base/crash_report.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

// The accept argument of an entry that adds its records after the last.
constexpr uint16_t kAppendAtEnd = 1;

void Run_Window(const ObjectDef& object, WindowMode mode) {
  const WindowObjectPtr window = Find_Or_Create_Window_Object(object.id, AttachMenu::Yes);
  if (window == nullptr) {
    Raise_Runtime_Error(RuntimeError::WindowNotOpen);
    return;
  }
  switch (mode) {
    case WindowMode::Display: window->Display(); break;
    case WindowMode::Accept: window->Accept(0); break;
    case WindowMode::AcceptAtEnd: window->Accept(kAppendAtEnd); break;
    case WindowMode::Modify: window->Modify(); break;
    case WindowMode::Process: window->Process(); break;
  }
}

void Set_Entry_Callback(const ObjectDef& object, EntryCallback callback) {
  if (const WindowObjectPtr window = Find_Or_Create_Window_Object(object.id, AttachMenu::No)) {
    window->SetCallback(std::move(callback));
  }
}

void Refresh_Window(const ObjectDef& object, bool later) {
  if (const WindowObjectPtr window = Find_Window_Object(object.id)) {
    later ? window->PostRedisplay() : window->Redisplay();
  }
}

void Redisplay_Item(const ObjectDef& object, const ObjectDef& item, bool later) {
  if (const WindowObjectPtr window = Find_Window_Object(object.id)) {
    later ? window->QueueRedisplayObject(item) : window->RedisplayObject(item);
  }
}

RuntimeError Activate_Window(ObjectId id) {
  const WindowObjectPtr window = Find_Window_Object(id);
  if (window == nullptr) return RuntimeError::WindowNotOpen;
  window->Activate();
  return RuntimeError::None;
}

std::optional<std::string> Halt_Main_Window() {
  const Ventana* main = Ventana_Of(Main_Window_Handle());
  if (main == nullptr) return std::nullopt;
  Kill_Timer(main->Handle(), Ventana::kClockTimer);
  Set_Idle_Window(WindowHandle::None);
  return main->GetTitleText();
}

void Install_Window_Hooks() {
  WindowHooks& hooks = Window_Hooks();
  hooks.runMessageLoop = Run_Message_Loop;
  hooks.closeAllWindows = [](size_t kept) {
    StopColorAnimations();
    Close_All_Windows(kept);
  };
  hooks.runWindow = Run_Window;
  hooks.setEntryCallback = Set_Entry_Callback;
  hooks.refreshWindow = Refresh_Window;
  hooks.redisplayItem = Redisplay_Item;
  hooks.activateWindow = Activate_Window;
  hooks.haltMainWindow = Halt_Main_Window;
  hooks.refreshTickers = Refresh_All_Tickers;
  hooks.flushMouseMoves = Flush_Mouse_Moves;
  hooks.nestedLoopDepth = Timer_Nesting;
  hooks.pumpMessagesFor = [](std::chrono::milliseconds time) { Pump_For(time, Is_Finishing); };
  Record_Hooks().serveWindowsWhileWaiting = Serve_Window_System;
  hooks.dispatchObjectEvent = [](const ObjectDef& object, uint16_t code) {
    Dispatch_Object_Event(WindowHandle::None, object, code);
  };
}

// The retired forms go first, since they use the fonts.
void Release_Window_System() {
  Destroy_All_Windows();
  Free_Retired_Windows();
  Clear_Shared_Icons();
  Free_Named_Fonts();
  Release_Skin_And_Fonts();
}

// A signal wakes the loop at once, not at the next tick. The application owns the notifier.
void Watch_End_Signals() {
  const int descriptor = End_Signal_Descriptor();
  if (descriptor < 0) return;
  auto* notifier =
      new QSocketNotifier(descriptor, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
    notifier->setEnabled(false);  // the descriptor stays readable
    Finish_If_Signalled();
  });
}

}  // namespace

void Install_Forms() {
  Install_Window_Hooks();
  Form_Hooks().writeDump = [] { WriteMiniDump(); };
  On_Env_Setting("QZSKIN", Load_Skin);
  On_Startup(StartupStep::Appearance, Init_Skin_And_Fonts);
  On_Shutdown(ShutdownStep::AfterWindowsClose, [] {
    Destroy_All_Windows();
    Delayed_Post_Stop();
  });
  On_Shutdown(ShutdownStep::AfterClosingPhases, Release_Window_System);
  On_Shutdown(ShutdownStep::Last, Stop_Toolkit);
  When_Toolkit_Starts(Watch_End_Signals);
}

}  // namespace kiv
