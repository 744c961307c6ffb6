/*
 * Creates the QApplication on demand and runs message boxes in it. Tell, Tell_For and Ask first
 * call Start_Windows, which tries the display in a child process before this one commits to it.
 * They then fill a box with Prepare and run it in Exec_Until_End_Signal, which ends it on a signal
 * as well as on an answer. The shared state is qApp: once it is set, neither start function
 * creates another application.
 */
#include "kiv/notices/notices.h"

#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <clocale>

#include "kiv/notices/kept_shown.h"
#include "platform/code_page.h"
#include "platform/end_signals.h"
#include "platform/process.h"

namespace kiv::notices {
namespace {

// Never destroyed: these programs end from wherever they are.
void Create_Application() {
  // QApplication keeps referring to the count and the array after its constructor, so these have
  // to be static.
  static int argumentCount = 1;
  static std::string name = Executable_Path().filename();
  static char* arguments[] = {name.data(), nullptr};
  new QApplication(argumentCount, arguments);
  // On Unix, QApplication takes the locale from the environment. Going back to "C" keeps, for
  // example, the decimal point in the C library's number formats.
  std::setlocale(LC_ALL, "C");
}

// Qt aborts when it cannot open the display, and a daemon outlives the session that started it.
bool Display_Opens() {
  // The child makes the attempt, so a failure ends the child and not this process.
  const pid_t probe = fork();
  if (probe == 0) {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
      // Leaves before Qt gets to abort, which would end the child by a signal.
      if (type == QtFatalMsg) _exit(EXIT_FAILURE);
    });
    Create_Application();
    // Skips the exit handlers and the output buffers that the child copied from its parent.
    _exit(EXIT_SUCCESS);
  }
  int status = 0;
  // A failed fork gives -1 and counts as no display. A status of 0 means a normal end with
  // EXIT_SUCCESS; the retry covers a wait interrupted by a signal.
  return probe > 0 && TEMP_FAILURE_RETRY(waitpid(probe, &status, 0)) == probe && status == 0;
}

void Prepare(QMessageBox& box, std::string_view caption, std::string_view text, BoxIcon icon) {
  box.setWindowTitle(Qt_Text(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(Qt_Text(text));
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  switch (icon) {
    case BoxIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case BoxIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
}

}  // namespace

int Exec_Until_End_Signal(QDialog& dialog) {
  const KeptShown kept(dialog);
  const int descriptor = End_Signal_Descriptor();
  if (descriptor < 0) return dialog.exec();
  QSocketNotifier signalled(descriptor, QSocketNotifier::Read);
  QObject::connect(&signalled, &QSocketNotifier::activated, &dialog, [&] {
    signalled.setEnabled(false);  // the descriptor stays readable
    dialog.reject();
  });
  return dialog.exec();
}

bool Start_Windows() {
  // The fork comes last, after the cheaper tests, and is skipped once an application exists.
  if (qApp == nullptr && Has_Display() && Display_Opens()) Create_Application();
  return qApp != nullptr;
}

void Start_Without_Windows() {
  if (qApp != nullptr) return;
  // Qt reads this variable while the application is constructed, so it has to be set before.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  Create_Application();
}

QString Qt_Text(std::string_view ansi) { return QString::fromStdString(To_Utf8(ansi)); }

void Tell(std::string_view caption, std::string_view text, BoxIcon icon, std::string_view button) {
  if (!Start_Windows()) {
    Present_On_Standard_Error({.text = text, .icon = icon, .caption = caption});
    return;
  }
  QMessageBox box;
  Prepare(box, caption, text, icon);
  box.addButton(Qt_Text(button), QMessageBox::AcceptRole);
  Exec_Until_End_Signal(box);
}

void Tell_For(std::chrono::milliseconds limit, std::string_view caption, std::string_view text,
              BoxIcon icon) {
  if (!Start_Windows()) return Tell(caption, text, icon);
  QMessageBox box;
  Prepare(box, caption, text, icon);
  // With the box as its context, the timer does nothing once an answered box is gone.
  QTimer::singleShot(limit, &box, &QMessageBox::reject);
  Exec_Until_End_Signal(box);
}

bool Ask(std::string_view caption, std::string_view text, BoxIcon icon) {
  if (!Start_Windows()) {
    Present_On_Standard_Error(
        {.text = text, .icon = icon, .buttons = BoxButtons::YesNo, .caption = caption});
    return false;
  }
  QMessageBox box;
  Prepare(box, caption, text, icon);
  const QPushButton* yes = box.addButton("&Si", QMessageBox::YesRole);
  // Enter therefore answers No.
  box.setDefaultButton(box.addButton("&No", QMessageBox::NoRole));
  Exec_Until_End_Signal(box);
  // A box rejected by an end signal has no clicked button, which also counts as No.
  return box.clickedButton() == yes;
}

}  // namespace kiv::notices
