// The icon and the menu of a form that lives in the tray. Both belong to the form.
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <set>

#include "kiv/dialogs/tips.h"
#include "kiv/forms/event_dispatch.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/services/install.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/language.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

constexpr size_t kLongestTip = 127;
// The name under which later clicks and the removal find the menu among the form's children.
constexpr const char* kMenuName = "tray menu";
constexpr LocalText kPendingInput{"Ingreso de datos pendiente", "Pending data input",
                                  "Ingresso de dados pendente"};

// The clicks whose procedures are running.
std::set<std::pair<WindowHandle, uint32_t>> clicksInProgress;

// Turns one activation into the mouse messages that Tray_Notify expects, a press and a release for
// a single click. They are posted to a handle, so the form need not exist any more when they are
// taken up.
void Post_Click(WindowHandle form, QSystemTrayIcon::ActivationReason reason) {
  const auto post = [form](uint32_t mouse) { Post_Message(form, VWM_TRAY_NOTIFY, 0, mouse); };
  if (reason == QSystemTrayIcon::DoubleClick) {
    post(WM_LBUTTONDBLCLK);
  } else if (reason == QSystemTrayIcon::Trigger) {
    post(WM_LBUTTONDOWN);
    post(WM_LBUTTONUP);
  } else if (reason == QSystemTrayIcon::Context) {
    post(WM_RBUTTONDOWN);
    post(WM_RBUTTONUP);
  }
}

// Without a tray it could never be reached, so it becomes an ordinary window.
void Add_Tray_Icon(Ventana& form) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    form.SetResident(false);
    if (form.windowType() == Qt::Tool) {
      // Only the bits of the window type are replaced; the other flags stay.
      form.setWindowFlags((form.windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
    }
    return;
  }
  // As a child of the form it is freed with it, and Remove_Tray_Icon can find it.
  auto* icon = new QSystemTrayIcon(form.windowIcon(), &form);
  const std::string& title = form.GetTitleText();
  icon->setToolTip(To_QString(title.empty() ? "Corvane" : title.substr(0, kLongestTip)));
  QObject::connect(icon, &QSystemTrayIcon::activated,
                   [handle = form.Handle()](auto reason) { Post_Click(handle, reason); });
  icon->show();
}

void Remove_Tray_Icon(Ventana& form) {
  // Both are hidden, not deleted: the menu's own exit command asks for this removal while it runs,
  // and the form frees them later.
  if (auto* icon = form.findChild<QSystemTrayIcon*>()) icon->hide();
  if (auto* menu = form.findChild<QMenu*>(kMenuName)) menu->hide();
}

// Made at the first right click that needs it and then kept, so its texts stay in the language of
// that moment.
QMenu* Create_Tray_Menu(Ventana& form) {
  auto* menu = new QMenu(&form);
  menu->setObjectName(kMenuName);
  const auto add = [menu](const char* spanish, const char* english, auto command) {
    return menu->addAction(Get_Language() == Language::English ? english : spanish, menu, command);
  };
  const auto showing = [handle = form.Handle()](ShowCommand command) {
    return [=] { Post_Message(handle, VWM_SHOW_WINDOW, static_cast<int64_t>(command)); };
  };
  menu->setDefaultAction(add("&Abrir", "&Open", showing(ShowCommand::Normal)));
  add("&Esconder", "&Hide", showing(ShowCommand::Hide));
  // The reference to the form holds because the menu is its child. The icon goes first, and the
  // close waits its turn in the queue.
  add("&Finalizar", "&Exit", [&form] {
    form.RemoveTrayIcon();
    Post_Message(form.Handle(), WM_CLOSE);
  });
  return menu;
}

void Act_On_Click(Ventana& form, uint32_t mouse) {
  // The form's own procedure comes first, with the click as a key code marked by kTrayBit. If it
  // handles the click, or the form is gone after it, the default action is left out.
  if (Is_Handled(form.DispatchKey(static_cast<KeyCode>(mouse | kTrayBit))) || !form.IsAlive())
    return;
  if (mouse == WM_LBUTTONDBLCLK) {
    if (Ventana* active = Active_Ventana(); active && active->isVisible()) active->Activate();
    form.ShowWindow(ShowCommand::Normal);
  } else if (mouse == WM_RBUTTONUP) {
    QMenu* menu = form.findChild<QMenu*>(kMenuName);
    (menu ? menu : Create_Tray_Menu(form))->popup(QCursor::pos());
  }
}

void Point_To_Pending_Input() {
  QApplication::beep();
  if (Ventana* last = Last_Ventana()) last->Activate();
  Show_Tip_At_Cursor(Localized(kPendingInput));
}

void Tray_Notify(Ventana& form, uint32_t mouse) {
  // Lets through the presses, releases and double clicks of the left and right buttons, whose
  // numbers are consecutive.
  if (mouse < WM_LBUTTONDOWN || mouse > WM_RBUTTONDBLCLK) return;
  if (Runtime_State() != RuntimeState::Started) return QApplication::beep();
  if (Modal_Window() != WindowHandle::None) {
    // A click arrives as a press and a release; answering the release alone gives one beep and one
    // tip.
    if (mouse == WM_LBUTTONUP || mouse == WM_RBUTTONUP) Point_To_Pending_Input();
    return;
  }
  if (form.IsBlocked()) return QApplication::beep();

  const std::pair click(form.Handle(), mouse);
  // A repeat is dropped while the same message of the same form is still at work. Press and
  // release are separate entries, so a release can run during the procedure of its press.
  if (!clicksInProgress.insert(click).second) return;
  Act_On_Click(form, mouse);
  // Erased by the pair made beforehand, without asking the form, which the click may have closed.
  clicksInProgress.erase(click);
}

}  // namespace

void Install_Tray_Icons() {
  Form_Hooks().addTrayIcon = Add_Tray_Icon;
  Form_Hooks().removeTrayIcon = Remove_Tray_Icon;
  Form_Hooks().trayNotify = Tray_Notify;
}

}  // namespace kiv
