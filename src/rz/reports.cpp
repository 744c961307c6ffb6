/*
 * Joins reports to the interpreter, the network and the shut-down sequence, and chooses the engine
 * for a report. Run_Report and Present_Object_Page both go through Run_With_Engine, the second
 * with an HtmlPage whose text it then sends to the browser. The page engine takes a report whose
 * output bears its name and whose generator flag is clear; other reports go to the generator.
 * Statements and hooks reach the running report through ReportEngine::Current.
 */
#include "rz/reports.h"

#include <algorithm>

#include "db/isam/commit.h"
#include "net/messages/message_hooks.h"
#include "net/nodes/network.h"
#include "net/nodes/node_hooks.h"
#include "qz/base/trace_log.h"
#include "qz/base/trace_position.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/statement_table.h"
#include "qz/program/program.h"
#include "rz/generator/generator_jobs.h"
#include "rz/generator/generator_run.h"
#include "rz/html/browser_requests.h"
#include "rz/page_engine.h"
#include "rz/printing/print_jobs.h"

namespace kiv::rz {
namespace {

constexpr std::string_view kPageEngineOutput = "PRN";
constexpr char kPageLetter = 'R';
constexpr RuntimeError kReportNotRun{1};

std::string Report_Output_Name(const ObjectDef& report) {
  // Without an output, or with one whose file is unknown, the name is empty, which sends the
  // report to the generator. Of several outputs the first decides.
  if (report.container.outputCount == 0) return {};
  const FileDef* file = Find_File_Def(report.container.output.Reader().U16());
  return file != nullptr ? file->externalName : "";
}

void Raise_For_Output(RuntimeError error) {
  Set_Error_Object_Name(kPageEngineOutput);
  Raise_Runtime_Error(error);
}

// False means that the object is not a report. Errors of the page engine are raised here, and the
// answer is still true.
bool Run_With_Engine(const ObjectDef& report, HtmlPage* html) {
  if (report.kind != ObjectKind::Report) return false;
  // Nobody waits for a print job, so failures of earlier ones come to light when the next report
  // starts.
  Report_Print_Failures();
  const bool toGenerator = (report.container.flags0 & kToGenerator) != 0 ||
                           Report_Output_Name(report) != kPageEngineOutput;
  Trace(LogDetailFlags::Statements, "REPORTE PROCESADO POR:");
  Trace(LogDetailFlags::Details, "{} {}", toGenerator ? "FASTREPORT" : "KIV", report.name);
  if (toGenerator) return Run_Report_Generator(report);

  Commit_Keyed_Files();
  const PrinterEntry* printer = Find_Printer(kPageEngineOutput);
  // The printer must be defined for an HTML page too, because the engine is built with it.
  if (printer == nullptr) {
    Raise_For_Output(RuntimeError::UnknownPrinter);
  } else if (!PageEngine(report, *printer, html).Run()) {
    Raise_For_Output(RuntimeError::PageTooSmall);
  }
  return true;
}

StatementResult Statement_QUEBRAR(Statement&) {
  // Outside a report the statement does nothing.
  if (ReportEngine* engine = ReportEngine::Current()) engine->SetBreaking(true);
  return kGoOn;
}

StatementResult Builtin_NUMERO_PAGINA(Statement& call) {
  const ReportEngine* engine = ReportEngine::Current();
  return call.ReturnShort(engine != nullptr ? engine->PageNumber() : 0);
}

StatementResult Builtin_REGISTROS_PENDIENTES(Statement& call) {
  constexpr uint32_t kLargestShort = 32767;
  // The limit is applied before the conversion to a signed number: 40000 pending records are
  // answered as 32767.
  return call.ReturnShort(static_cast<int>(std::min(Report_Pending_Records(), kLargestShort)));
}

void Join_Interpreter() {
  ReportHooks& hooks = Report_Hooks();
  // This hook and the next need a running report, since they use Current() directly.
  hooks.outputObject = [](const ObjectDef& object) {
    return ReportEngine::Current()->Place(object);
  };
  hooks.displayObject = [](const ObjectDef& object) { ReportEngine::Current()->RunBand(object); };
  hooks.ignoresNextRecord = [] {
    // The cast gives null both without a report and under another engine, so the answer is then
    // false.
    const auto* engine = dynamic_cast<PageEngine*>(ReportEngine::Current());
    return engine != nullptr && engine->IgnoresNextRecord();
  };
  Register_Statements({{Opcode::Break, "QUEBRAR", Statement_QUEBRAR}});
  Register_Builtins({
      {BuiltinFunctionCode::NumeroPagina, "NUMERO_PAGINA", Builtin_NUMERO_PAGINA},
      {BuiltinFunctionCode::RegistrosPendientes, "REGISTROS PENDIENTES",
       Builtin_REGISTROS_PENDIENTES},
  });
}

void Join_Network() {
  // Element number 0 means that the page is not known.
  Message_Hooks().isKnownPage = [](std::string_view page) { return Requested_Element(page) != 0; };
  Message_Hooks().servePage = [](const BrowserRequest& request) {
    if (request.page) Serve_Browser_Request({request.client, request.port}, *request.page);
  };
  Node_Hooks().onPeersCleared = Html_Clear_Elements;
}

void Report_Shutdown() {
  // The order matters. Reports and print jobs are dealt with first, because Find_Printer hands out
  // pointers into the list that Free_Printers empties.
  Check_Pending_Reports();
  Stop_Print_System();
  Free_Printers();
  Free_Report_Styles();
  Html_Clear_Elements();
}

}  // namespace

void Install_Reports() {
  Join_Interpreter();
  Join_Network();
  On_Shutdown(ShutdownStep::AfterClosingPhases, Report_Shutdown);
}

void Run_Report(const ObjectDef& report) { Run_With_Engine(report, nullptr); }

uint32_t Report_Pending_Records() {
  const ReportEngine* engine = ReportEngine::Current();
  return engine != nullptr ? engine->PendingRecords() : 0;
}

RuntimeError Present_Object_Page(const ObjectDef& report, uint32_t address, uint16_t port) {
  // Either number is enough to name a requester; the current one is used when both are 0.
  const bool isFresh = address != 0 || port != 0;
  const Requester requester = isFresh ? Requester{address, port} : Current_Requester();
  HtmlPage page(requester, isFresh);
  // This is the answer for an object that is no report. After an error raised by the engine, the
  // page is still sent as far as it was filled.
  if (!Run_With_Engine(report, &page)) return kReportNotRun;
  NET_Send_Error_Data(requester.address, requester.port, page.Text(), kPageLetter);
  return RuntimeError::None;
}

}  // namespace kiv::rz
