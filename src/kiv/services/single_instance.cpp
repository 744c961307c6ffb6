/*
 * Lets one process at a time hold a name made of a configured name and the first window's title,
 * and lets other processes reach its main window. A process that finds the name taken asks the
 * holder to come forward and reports false. The holder later publishes its process and window, and
 * listens on a channel whose requests are posted to its own message queue and answered from there.
 * Name, lock and listener share one Instance, which shutdown empties.
 */
#include "kiv/services/single_instance.h"

#include <unistd.h>

#include <fmt/format.h>

#include <QSocketNotifier>
#include <memory>

#include "kiv/forms/form_hooks.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/immortal.h"
#include "platform/window_channel.h"
#include "qz/base/env.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/registry_settings.h"

namespace kiv {
namespace {

constexpr size_t kLongestInstanceName = 69;
constexpr size_t kLongestNameFile = 260;
constexpr uint32_t kComeToFront = VWM_SHOW_WINDOW;
// A busy instance comes forward when it can; the new one does not wait for that.
constexpr std::chrono::milliseconds kComeToFrontLimit{500};

void Come_To_Front(Ventana& main) {
  // Read before the main window is activated, which could change it. Activating it second puts it
  // back in front of the main window.
  Ventana* last = Active_Ventana();
  if (main.isVisible()) main.Activate();
  if (last != nullptr && last != &main && last->isVisible()) last->Activate();
}

int32_t Answer_To(const WindowRequest& request) {
  Ventana* main = Ventana_Of(Main_Window_Handle());
  // A request for window 0 means the main window; with any other handle than the main window's it
  // is answered with 0.
  if (main == nullptr || (request.window != 0 && Handle_From(request.window) != main->Handle()))
    return 0;
  if (request.message == kComeToFront) Come_To_Front(*main);
  // Coming forward is carried out above and still answers 0. The two close messages go on to the
  // window, whose own answer is cut to 32 bits.
  if (request.message != VWM_CLOSE_REQUEST && request.message != WM_CLOSE) return 0;
  return static_cast<int32_t>(Send_Message(main->Handle(), request.message));
}

// Requests can run procedures, so they take their turn in the message queue.
class RequestListener : public QWidget, public MessageTarget {
 public:
  RequestListener() : MessageTarget(this) {
    if (!channel_.Listen()) return;
    connect(&arrivals_, &QSocketNotifier::activated, this, [this] { Accept(); });
    // The socket exists only once the channel listens, so the notifier is made without one, and
    // has to be enabled after it gets it.
    arrivals_.setSocket(channel_.Socket());
    arrivals_.setEnabled(true);
  }

  std::optional<int64_t> OnMessage(Message& message) override {
    if (const auto* request = message.Payload<std::shared_ptr<WindowRequest>>()) {
      (*request)->Answer(Answer_To(**request));
    }
    return 0;
  }

 private:
  void Accept() {
    if (auto request = channel_.Accept()) {
      // The shared pointer keeps the request alive in the queue until OnMessage has answered it.
      Post_Message(Handle(), {.payload = std::make_shared<WindowRequest>(std::move(*request))});
    }
  }

  // Declared before the notifier, which is therefore destroyed first and does not outlast the
  // channel it watches.
  WindowChannel channel_;
  QSocketNotifier arrivals_{QSocketNotifier::Read};
};

struct Instance {
  std::string name;
  InstanceLock lock;
  std::unique_ptr<RequestListener> listener;
};

Instance& This_Instance() { return Immortal<Instance>(); }

std::string Read_Name_File(std::string_view name) {
  // "/x", a name with two leading backslashes and "C:x" stand as given; any other name is looked
  // up in the system directory.
  const bool absolute = name.starts_with('/') || name.starts_with("\\\\") || name.find(':') == 1;
  const std::string path =
      (absolute ? "" : Start_Configuration().systemDirectory) + std::string(name);
  File file;
  std::string text;
  // A file that cannot be opened gives the same empty text as a blank one. The cast below keeps
  // bytes above 127, which may be negative as char, from being trimmed as blanks.
  if (!Failed(file.Open(Native_Path(path), O_RDONLY))) file.Read(kLongestNameFile, text);
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= ' ') text.pop_back();
  return text;
}

std::string Configured_Instance_Name() {
  std::string setting = Get_Env("QZNAME").value_or("#nombre.app");
  // "#nombre.app" names a file: if it holds "dos", the result is the application name and "_dos".
  // A setting without the "#" is itself the name.
  if (!setting.starts_with('#')) return setting;
  const std::string suffix = Read_Name_File(setting.substr(1));
  return suffix.empty() ? suffix : Application_Name() + '_' + suffix;
}

bool Check_Single_Instance(Ventana& form) {
  Instance& instance = This_Instance();
  // Later calls in the process that already holds the lock end here, and leave its name as it is.
  if (instance.lock.IsHeld()) return true;
  const std::string name = Configured_Instance_Name();
  if (!name.empty()) Set_Application_Name(name);
  // The application takes the whole name above; only the instance name is cut.
  instance.name = name.substr(0, kLongestInstanceName);

  // Two programs with the same instance name but different titles hold different names, so both
  // can run.
  const std::string heldName = instance.name + form.GetTitleText();
  if (instance.lock.Acquire(heldName) == InstanceLock::Outcome::First) return true;
  if (const auto other = Instance_Address(heldName))
    Send_To_Window(*other, kComeToFront, kComeToFrontLimit);
  return false;
}

void Publish_Main_Window(Ventana& form) {
  Instance& instance = This_Instance();
  // Made once, and before the address is published, so that a process that reads the address does
  // not come before the listener.
  if (!instance.listener) instance.listener = std::make_unique<RequestListener>();
  const WinError error = instance.lock.Publish(
      {.process = static_cast<uint32_t>(getpid()), .window = static_cast<uint32_t>(form.Handle())});
  if (Failed(error)) {
    Log_Force_Line(
        fmt::format("The main window of {} could not be made known to later starts "
                    "(system error {}): a second start finds this one running, but "
                    "cannot bring it forward",
                    instance.name.empty() ? Application_Name() : instance.name, Number_Of(error)));
  }
}

}  // namespace

const std::string& Instance_Name() { return This_Instance().name; }

void Install_Single_Instance() {
  Form_Hooks().isFirstInstance = Check_Single_Instance;
  Form_Hooks().publishMainWindow = Publish_Main_Window;
  // Not sooner: the closing phases still use the application's files, and may schedule it.
  On_Shutdown(ShutdownStep::AfterProgramFreed, [] { This_Instance() = {}; });
}

}  // namespace kiv
