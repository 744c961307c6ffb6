/*
 * Runs one export from the environment's settings to a workbook. Run_Excel_Bridge opens the first
 * block, then picks a backend: an Excel driver if one can be made, else the office suite through
 * Run_Calc_Bridge. With Excel, Export_To_Excel creates the sheets, lets the command loop feed
 * records to the driver, saves, and marks the last block done. The queue and the driver are shared
 * by these steps, and their order matters, since the block's mark tells the writer that the work
 * is complete.
 */
#include "xlauto/qzexcel/app.h"

#include "platform/code_page.h"
#include "qz/base/env.h"
#include "xlauto/bridge/bridge_support.h"
#include "xlauto/qzexcel/crash_filter.h"
#include "xlauto/qzexcel/log.h"
#include "xlauto/qzexcel/office_hand_off.h"
#include "xlauto/qzexcel/xlauto.h"

namespace kiv::xlauto {
namespace {

// 2000 polls of 10 ms make about 20 seconds without a new record before the export times out.
constexpr Patience kPatience{.pollInterval = std::chrono::milliseconds(10), .polls = 2000};
constexpr size_t kLongestSheetList = 511;

constexpr LocalText kNoBlockName{
    "El nombre de mapping no está definido en la variable del sistema XL_NMAP.\n",
    "Map name not defined in system variable XL_NMAP.\n"};
constexpr LocalText kNoBlock{"El mapping <{}> no pudo ser abierto.",
                             "The mapping <{}> could not be opened."};
constexpr LocalText kNoView{
    "No se pudo acceder al archivo de información <{}> en espacio de memoria.",
    "Could not access the view file <{}> in the address space."};
constexpr LocalText kNoSuite{
    "OpenOffice/Calc no pudo ser ejecutado o esta máquina no tiene OpenOffice/Calc instalado",
    "OpenOffice/Calc could not be executed or this machine does not have OpenOffice/Calc "
    "installed. \n"};
constexpr LocalText kNoExcel{
    "Microsoft/Excel no pudo ser ejecutado o esta máquina no tiene Excel instalado. \n",
    "Microsoft/Excel could not be executed or this machine does not have Excel installed. \n"};
constexpr LocalText kNeither{
    "Microsoft/Excel u OpenOffice/Calc no pudo ser ejecutado en esta máquina o no tiene "
    "Microsoft/Excel u OpenOffice/Calc instalado. \n",
    "Microsoft/Excel or OpenOffice/Calc could not be executed or this machine does not have "
    "Microsoft/Excel or OpenOffice/Calc installed. \n"};
constexpr LocalText kTimedOut{
    "La aplicación origen no ha enviado datos por un tiempo demasiado largo",
    "Origin application has no sent data for a long time"};
constexpr LocalText kCannotReplace{
    "El archivo {} ya existe y no pudo ser borrado.\nLos datos exportados no se guardarán",
    "The file {} already exists and it could not be deleted.\nThe exported data will not be saved"};

enum class Backend { ExcelOrSuite, Suite, Excel };

// QZ_USE_EXCEL wins when both variables are set. Their values are not looked at, just their
// presence.
Backend Choose_Backend() {
  if (Get_Env("QZ_USE_EXCEL")) return Backend::Excel;
  return Get_Env("QZ_USE_CALC") ? Backend::Suite : Backend::ExcelOrSuite;
}

bool Map_Export_Queue(QueueReader& queue, const std::string& name) {
  const WinError error = queue.Open(name);
  if (!Failed(error)) return true;
  // A missing block gets its own message; other failures, such as a block of the wrong size, are
  // told as a view that could not be accessed.
  Show_Bridge_Error(Localized_Format(error == WinError::FileNotFound ? kNoBlock : kNoView, name),
                    error);
  return false;
}

// Nothing when the workbook must not be saved.
std::optional<fs::path> Build_Save_Path(std::string_view saveFile) {
  Log_Line(kXlSaveFileVariable);
  Log_Line(saveFile);
  fs::path path = Native_Path(saveFile);
  // Names with another extension are returned as they are and left to the driver's SaveAs to
  // check. "report.xls" and "report.ods" both become "report.xlsx", and it is that new name which
  // is tested for an obstacle.
  if (!Has_Extension(path, ".xls") && !Has_Extension(path, ".ods")) return path;
  path.replace_extension(".xlsx");
  const WinError obstacle = Obstacle_To_Replacing(path);
  if (!Failed(obstacle)) return path;
  Show_Bridge_Error(Localized_Format(kCannotReplace, From_Utf8(path.native())), obstacle);
  return std::nullopt;
}

void Save_Workbook(XLAUTO& driver) {
  const std::optional<std::string> saveFile = Get_Env(kXlSaveFileVariable);
  if (!saveFile) return;
  if (const auto path = Build_Save_Path(*saveFile)) driver.SaveAs(*path);
}

LoopEnd Read_Records(QueueReader& queue, XLAUTO& driver) {
  // The address is noted before the record is applied, so a crash report can name the cell being
  // worked on.
  const LoopHandlers handlers{
      .observe = [](const XL_QUEUE_RECORD& record) { Note_Last_Position(record.address); },
      .apply =
          [&](const XL_QUEUE_RECORD& record, Status& status) {
            // A code without an operation keeps the previous status, which is then stored for this
            // record as well.
            status = Apply_Record(driver, record).value_or(status);
            // A failed user input record abandons the queue. After other failures the status goes
            // back to the writer and the loop decides whether to go on.
            return record.code != XL_CMD_USER_INPUT || status == 0;
          },
      .openBlock = [&](const std::string& name) { return Map_Export_Queue(queue, name); },
  };
  return Bridge_Command_Loop(queue, kPatience, handlers).end;
}

void Export_To_Excel(QueueReader& queue, XLAUTO& driver, std::string_view sheetList) {
  const bool visible = !Get_Env(kXlHiddenVariable);
  Log_Line(LocalText{"Inicia la ejecucion de Excel", "Run Excel"});
  // Without sheets there is nowhere to put records, so none is read and the block stays unmarked.
  if (driver.CreateSheets(sheetList, visible) != 0) {
    Log_Line(LocalText{"Microsoft/Excel no puede continuar con la ejecucion",
                       "Microsoft/Excel could not continue with execution"});
    driver.EnableMouseKeybd(true);
    return driver.Quit(visible);
  }

  Log_Line(LocalText{"Inicia la exportacion a Excel", "Starts export of data to Excel"});
  const LoopEnd end = Read_Records(queue, driver);
  // The block is neither marked nor closed here, and the driver is not asked to quit.
  if (end == LoopEnd::Abandoned) return;
  if (end == LoopEnd::Ended) {
    // Flushed before saving, and marked done after it, so that the writer does not take the export
    // for finished while the file is still missing. Without a save file variable, saving is
    // skipped and the mark still follows.
    driver.Flush();
    Save_Workbook(driver);
    queue.MarkDone();
  } else {
    driver.EnableMouseKeybd(true);
  }
  queue.Close();
  driver.Quit(visible);
  // Shown last, after Excel was let go, because the box may stay open for minutes. A missing block
  // was already reported when opening it failed, and a stop by signal shows nothing.
  if (end == LoopEnd::TimedOut) Show_Bridge_Error(Localized(kTimedOut));
}

// Drops everything up to the first blank, semicolon or comma: "one two three" gives "two three",
// and "one" gives an empty text.
std::string_view Arguments_For_Calc(std::string_view commandLine) {
  const size_t cut = commandLine.find_first_of(" ;,");
  return cut == std::string_view::npos ? "" : commandLine.substr(cut + 1);
}

}  // namespace

void Run_Excel_Bridge(std::string_view commandLine) {
  // Spanish holds until Read_Bridge_Language runs below, so a missing block name is reported in
  // Spanish.
  Set_Language(Language::Spanish);
  if (Get_Env(kTraceVariable)) Log_Enable(1);
  Log_Line("Command line");
  Log_Line(commandLine);
  const std::optional<std::string> blockName = Get_Env(kXlBlockVariable);
  if (!blockName) return Show_Bridge_Error(Localized(kNoBlockName));
  const std::string sheetList =
      Get_Env(kXlSheetsVariable).value_or("").substr(0, kLongestSheetList);
  Log_Line("Sheet Name");
  Log_Line(sheetList);
  Log_Line("Mapping Name");
  Log_Line(*blockName);
  Read_Bridge_Language();

  QueueReader queue;
  // Opened before a backend is chosen, so that a bad block name starts no spreadsheet program.
  if (!Map_Export_Queue(queue, *blockName)) return;
  Log_Line(LocalText{"Archivo abierto", "File Oppened"});

  const Backend backend = Choose_Backend();
  if (backend == Backend::Excel)
    Log_Line(LocalText{"QZ_USE_EXCEL definida", "QZ_USE_EXCEL defined"});
  // A null driver means that Excel was not wanted or could not be had. Both cases go on below,
  // where a forced Excel ends with an error and the others look for the suite.
  if (const auto driver = backend == Backend::Suite ? nullptr : Create_Excel_Driver()) {
    // Installed after the language is read, since the filter fixes its texts at that moment.
    Install_Bridge_Crash_Filter();
    return Export_To_Excel(queue, *driver, sheetList);
  }
  if (backend == Backend::Excel) return Show_Bridge_Error(Localized(kNoExcel));
  const std::optional<fs::path> suite = Find_Office_Suite();
  if (!suite) return Show_Bridge_Error(Localized(backend == Backend::Suite ? kNoSuite : kNeither));
  Run_Calc_Bridge(*suite, Arguments_For_Calc(commandLine));
}

}  // namespace kiv::xlauto
