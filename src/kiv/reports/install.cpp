/*
 * Links the report engine and the window layer by filling in the hooks of both. The engine gets
 * callbacks for display procedures, the main window's title, work to be run from the event loop
 * and closing notices; the window layer gets the engine's entry points for running reports and
 * presenting objects.
 */
#include "kiv/reports/install.h"

#include <QApplication>
#include <QMessageBox>
#include <list>
#include <thread>

#include "kiv/forms/event_dispatch.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/toolkit.h"
#include "kiv/window_services/window_statements.h"
#include "platform/code_page.h"
#include "rz/common/report_host.h"
#include "rz/reports.h"

namespace kiv {
namespace {

constexpr std::chrono::milliseconds kNoticePollInterval{20};

// The toolkit's loops are quitting by now, so these boxes are Qt's own, in a loop of their own.
bool Show_Notices(const std::vector<rz::ShutdownNotice>& notices,
                  const std::function<bool()>& done) {
  if (!Toolkit_Is_Running()) return false;
  auto shown = [](const std::string& text) { return QString::fromStdString(To_Utf8(text)); };
  // A list, since a QMessageBox can be neither copied nor moved and has to be built in place.
  std::list<QMessageBox> boxes;
  for (const auto& [text, caption] : notices) {
    QMessageBox& box = boxes.emplace_back(QMessageBox::Information, shown(caption), shown(text));
    box.setModal(false);
    box.show();
  }
  // The last box decides: closing it ends the wait even if others are open, and these go with the
  // list. So there must be at least one notice.
  while (boxes.back().isVisible() && !done()) {
    QApplication::processEvents();
    // processEvents returns at once when nothing is waiting, so the pause keeps the loop from
    // spinning.
    std::this_thread::sleep_for(kNoticePollInterval);
  }
  return true;
}

void Post_To_Interpreter(std::function<void()> work) {
  // Without an application there is no loop to run the work, and it is dropped.
  if (qApp != nullptr) QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

}  // namespace

void Install_Report_Windows() {
  rz::ReportHost& host = rz::Report_Host();
  host.runItemProcedures = [](const ObjectDef& item, bool after) {
    Run_Phase_Procedures(item, Phase::Display, after ? PhasePart::After : PhasePart::Before);
  };
  host.mainWindowTitle = [] { return Main_Ventana() ? Main_Ventana()->GetTitleText() : ""; };
  host.postToInterpreter = Post_To_Interpreter;
  host.showNotices = Show_Notices;
  Form_Hooks().runReport = rz::Run_Report;
  Window_Statement_Hooks().presentObject = rz::Present_Object_Page;
}

}  // namespace kiv
