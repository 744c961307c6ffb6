#include "kiv/toolkit/toolkit.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <vector>

#include "kiv/toolkit/internal.h"
#include "kiv/toolkit/look.h"

namespace kiv {
namespace {

struct ToolkitState {
  // Qt keeps referring to its arguments. It gets none of the program's, which are not options.
  std::vector<std::string> words;
  std::vector<char*> arguments;
  int argumentCount = 0;

  std::unique_ptr<QApplication> application;
  std::vector<std::function<void()>> startActions;
};

ToolkitState& State() { return Immortal<ToolkitState>(); }

bool Can_Reach_X_Server() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

// Qt aborts when its platform fails, so look first. Only X11 lets a program place its windows.
std::optional<std::string> Choose_Platform() {
  const std::string asked = qgetenv("QT_QPA_PLATFORM").toStdString();
  if (!asked.empty() && asked != "xcb") return asked;
  if (Can_Reach_X_Server()) return "xcb";
  return std::nullopt;
}

// A platform without a window manager complains of every request for one.
void Report_Qt_Message(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (text.startsWith("This plugin does not support")) return;
  std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

}  // namespace

bool Start_Toolkit() {
  ToolkitState& state = State();
  if (state.application) return true;
  const auto platform = Choose_Platform();
  if (!platform) return false;

  state.words = {"kiv", "-platform", *platform};
  state.arguments.clear();
  for (std::string& word : state.words) state.arguments.push_back(word.data());
  state.argumentCount = static_cast<int>(state.arguments.size());
  state.arguments.push_back(nullptr);

  qInstallMessageHandler(Report_Qt_Message);
  QApplication::setAttribute(Qt::AA_Use96Dpi);
  QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication::setDesktopSettingsAware(false);
  state.application = std::make_unique<QApplication>(state.argumentCount, state.arguments.data());
  // Qt adopts the user's locale, whose decimal comma the C library must not see.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setQuitOnLastWindowClosed(false);

  Install_Look();
  Start_Message_Queue();
  Install_Input_Filter();
  for (const auto& action : std::exchange(state.startActions, {})) action();
  return true;
}

bool Toolkit_Is_Running() { return State().application != nullptr; }

void When_Toolkit_Starts(std::function<void()> action) {
  if (Toolkit_Is_Running()) {
    action();
  } else {
    State().startActions.push_back(std::move(action));
  }
}

void Stop_Toolkit() {
  if (!Toolkit_Is_Running() || Inside_Loop()) return;
  Reset_Loops();
  Remove_Input_Filter();
  Stop_Message_Queue();
  State().application.reset();
}

}  // namespace kiv
