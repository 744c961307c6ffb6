#include "kiv/tool_bars/tool_bar_window.h"

#include <QCloseEvent>
#include <QWindow>

#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/interpreter/evaluate.h"

namespace kiv {

VentanaSimple::VentanaSimple(WindowObject& windowObject)
    : QWidget(nullptr, Qt::Dialog),
      MessageTarget(this),
      windowObject_(windowObject),
      bar_(new CDataBar(
          this, {}, [this](uint16_t command) { Post_Message(Handle(), WM_COMMAND, command); })) {
  const std::shared_ptr<const MenuDef> menu = windowObject.Definition().menu;
  const std::string title = Eval_Expr_Text(menu->title).value;
  setWindowTitle(title.empty() ? "ToolBar" : To_QString(title));
  bar_->Build(menu);
  bar_->resize(To_QSize(bar_->FixedSize()));
  setFixedSize(bar_->size());
}

std::optional<int64_t> VentanaSimple::OnMessage(Message& message) {
  if (message.number == WM_CLOSE) {
    Destroy_Window_Object(windowObject_);
    return 0;
  }
  const uint16_t command = Low_Word(message.wParam);
  if (message.number != WM_COMMAND || command < kFirstMenuCommand) return std::nullopt;
  if (Modal_Window() != WindowHandle::None) return 0;
  const bool handled = windowObject_.RunMenuItem(command);
  if (IsAlive()) bar_->RefreshButtons();
  return handled;
}

void VentanaSimple::closeEvent(QCloseEvent* event) {
  event->ignore();
  Post_Message(Handle(), WM_CLOSE);
}

VentanaSimple* VentanaSimple_New(WindowObject& windowObject) {
  auto* window = new VentanaSimple(windowObject);
  if (const Ventana* main = Ventana_Of(Main_Window_Handle())) {
    window->setWindowIcon(main->windowIcon());
    window->winId();
    window->windowHandle()->setTransientParent(main->windowHandle());
  }
  window->show();
  return window;
}

}  // namespace kiv
