/*
 * Carries one export from a shared queue into a spreadsheet. The environment names the queue, the
 * sheets, the file to save and whether the suite stays hidden. The queue is opened before the
 * driver is created, so a missing block starts no suite. The bridge loop then hands each record to
 * handlers that log it, apply it to the driver or open the next block, and the way the loop ends
 * decides how queue and suite are closed.
 */
#include "qzcalc/app.h"

#include "qz/base/env.h"
#include "qz/base/language.h"
#include "qzcalc/log.h"
#include "qzcalc/wcalc.h"
#include "xlauto/bridge/bridge_support.h"

namespace kiv::qzcalc {
namespace {

using xlauto::LoopEnd;
using xlauto::QueueReader;

// 20000 polls at 2 milliseconds come to 40 seconds of waiting.
constexpr xlauto::Patience kPatience{.pollInterval = std::chrono::milliseconds(2), .polls = 20000};
constexpr size_t kLongestSheetList = 512;

constexpr LocalText kNoBlockName{
    "El nombre de mapping no está definido en la variable del sistema XL_NMAP.\n",
    "Map name not defined expected in system variable XL_NMAP.\n"};
constexpr LocalText kNoBlock{"El mapping <{}> no pudo ser abierto.",
                             "The mapping file <{}> could not be opened."};
constexpr LocalText kNoView{"MapViewOfFile <{}> no fue creado exitosamente",
                            "MapViewOfFile <{}> was not successfuly created."};
constexpr LocalText kCannotRun{"OpenOffice.org Calc no pudo ser ejecutado",
                               "OpenOffice.org Calc could not be executed."};
constexpr LocalText kTimedOut{
    "La aplicación origen no ha enviado datos por un tiempo demasiado largo.",
    "Origin application has no sent data for a long time."};

// Serves the first block and, through the openBlock handler, those that follow. It shows its own
// error box, so callers just stop on false.
bool Map_Export_Queue(QueueReader& queue, const std::string& name) {
  const WinError error = queue.Open(name);
  if (!Failed(error)) return true;
  Show_Bridge_Error(Localized_Format(error == WinError::FileNotFound ? kNoBlock : kNoView, name),
                    error);
  return false;
}

void Trace_Record(const XL_QUEUE_RECORD& record) {
  Log_Message(fmt::format("Code: {}", static_cast<int>(record.code)));
  if (record.code == XL_CMD_VALUE) Log_Message(fmt::format("Value: {}", record.Text()));
  if (record.code == XL_CMD_NEXT_MAP) Log_Message(fmt::format("Chaned mapping: {}", record.Text()));
  if (record.code == XL_CMD_SHEET_NAME) Log_Message(fmt::format("Sheet name: {}", record.Text()));
}

// The order matters: the document must be saved before Terminate closes it, and the queue is
// marked done when both are over. A failed save is reported by the driver and does not change the
// export's status.
void Finish_Export(QueueReader& queue, WCALC& driver) {
  const std::optional<std::string> saveFile = Get_Env(kXlSaveFileVariable);
  if (saveFile) driver.SaveAs(*saveFile);
  Log_Message("sheet name " + saveFile.value_or("none"));
  driver.Terminate();
  queue.MarkDone();
  Log_Message("Finished");
}

Status Export_Records(QueueReader& queue, WCALC& driver) {
  driver.EnableMouseKeybd(false);
  const xlauto::LoopHandlers handlers{
      .observe = Trace_Record,
      .apply =
          [&](const XL_QUEUE_RECORD& record, Status& status) {
            // A record that yields no status leaves the previous one standing. The handler answers
            // true whatever the status is.
            status = xlauto::Apply_Record(driver, record).value_or(status);
            return true;
          },
      .openBlock = [&](const std::string& name) { return Map_Export_Queue(queue, name); },
  };
  const auto [end, status] = xlauto::Bridge_Command_Loop(queue, kPatience, handlers);
  if (end == LoopEnd::Ended) {
    Finish_Export(queue, driver);
    return status;
  }
  // Map_Export_Queue has already told the user about this one, so it is just logged.
  if (end == LoopEnd::BlockMissing)
    Log_Message(fmt::format("Forced close due to error: {}", status));
  // A signal ends it as a silent writer does, but without the box: the suite that it started ends,
  // and its private profile goes.
  if (end == LoopEnd::Stopped) Log_Message("Stopped by a signal");
  driver.EnableMouseKeybd(true);
  queue.Close();
  driver.Terminate();
  // Shown last, after the queue is closed and the driver ended, so that neither waits for the user
  // to answer the box.
  if (end == LoopEnd::TimedOut) Show_Bridge_Error(Localized(kTimedOut));
  return status;
}

}  // namespace

int Run_Calc_Bridge(std::string_view commandLine) {
  Log_Message(fmt::format("Starting calc cmd line: {}", commandLine));
  // Also the system's texts, such as the one for an error that it has none for.
  xlauto::Read_Bridge_Language(xlauto::ThirdLanguage::English);
  const std::optional<std::string> blockName = Get_Env(kXlBlockVariable);
  if (!blockName) {
    Show_Bridge_Error(Localized(kNoBlockName));
    return 0;
  }
  const std::string sheetList =
      Get_Env(kXlSheetsVariable).value_or("").substr(0, kLongestSheetList);
  Log_Message("Sheet name : " + sheetList);
  Log_Message("Mapping name : " + *blockName);
  QueueReader queue;
  if (!Map_Export_Queue(queue, *blockName)) return 0;

  const std::unique_ptr<WCALC> driver = Create_Calc_Driver();
  Log_Message("Running ooffice");
  // Finding the variable is enough to hide the suite; its value is not looked at.
  const Status started = driver->CreateSheets(sheetList, !Get_Env(kXlHiddenVariable));
  // With kNoAnswer the driver has shown the suite's own message, and this adds the general one. A
  // start that failed as kFailedAndReported gets no further box.
  if (started == kNoAnswer) Show_Bridge_Error(Localized(kCannotRun));
  return started == 0 ? Export_Records(queue, *driver) : 0;
}

}  // namespace kiv::qzcalc
