/*
 * Carries out queue records on an Excel workbook and turns automation errors into status numbers
 * for the writer. CreateSheets starts Excel if needed and leaves a current sheet, which the cell
 * and format operations then work on, so it must succeed before them. Most record operations go
 * through Attempt, which catches the error and returns its status; creating, saving and quitting
 * show theirs to the user instead. `generation_` supplies the limits, messages and tracing that
 * differ between drivers. Quit drops the sheet and workbook pointers together with the Excel
 * object that they point into.
 */
#include "xlauto/qzexcel/excel_driver.h"

#include "platform/code_page.h"
#include "qz/base/text.h"
#include "xlauto/bridge/bridge_support.h"
#include "xlauto/qzexcel/excel_formats.h"
#include "xlauto/qzexcel/log.h"

namespace kiv::xlauto {
namespace {

constexpr int kSpain = 34;
constexpr size_t kLongestListedName = 29;

constexpr LocalText In_All_Languages(std::string_view text) { return {text, text}; }

// The low 16 bits remain: code 800A03EC becomes 03EC, which is 1004.
Status Status_Of(const AutomationError& error) { return static_cast<Status>(error.code); }

void Trace_Detail(const AutomationError& error) {
  Log_Line(fmt::format("Error : {:08X} ErrorMessage: {} Description : {} Source : {}", error.code,
                       error.message, error.description, error.source));
}

void Show_Automation_Error(const LocalText& lead, const AutomationError& error) {
  Show_Bridge_Error(fmt::format("{}, Error : {:08X}\nDetail:{} {}\nSource : {}", Localized(lead),
                                error.code, error.message, error.description, error.source));
}

bool Is_Kept_In_Listed_Name(char c) {
  static const std::string others = " ñÑ%()-_=+{},<.>@#"_ansi;
  return Is_Letter(c) || Is_Digit(c) || others.find(c) != std::string::npos;
}

// Names are compared in capitals; one without a translation here comes back unchanged.
std::string_view Spanish_Function_Name(std::string_view name) {
  if (name == "SUM") return "SUMA";
  if (name == "AVERAGE") return "PROMEDIO";
  return name == "STDEV" ? "DESVEST" : name;
}

// A quoted text, a name, or else one character.
std::string_view First_Token(std::string_view formula) {
  const char first = formula.front();
  if (first == '"' || first == '\'') {
    // Without a closing quote the token runs to the end of the formula, as substr limits the
    // length.
    return formula.substr(0, std::min(formula.find(first, 1), formula.size()) + 1);
  }
  const auto end = std::ranges::find_if_not(
      formula, [](char c) { return Is_Letter(c) || Is_Digit(c) || c == '_' || c == '.'; });
  // At least one character is taken, so an operator such as '=' still moves the caller's loop
  // forward.
  return formula.substr(0, std::max<size_t>(end - formula.begin(), 1));
}

}  // namespace

// Rebuilds the formula token by token: "=SUM(A1:A3)" becomes "=SUMA(A1:A3)". Quoted texts are
// single tokens with their quotes, so a "SUM" inside them is left alone.
std::string With_Spanish_Function_Names(std::string_view formula) {
  std::string rewritten;
  while (!formula.empty()) {
    const std::string_view token = First_Token(formula);
    formula.remove_prefix(token.size());
    // A name counts as a function if a parenthesis follows, blanks allowed, so a range called SUM
    // keeps its name.
    rewritten += First_Non_Blank(formula) == '(' ? Spanish_Function_Name(token) : token;
  }
  return rewritten;
}

void ExcelDriver::Trace(const LocalText& text, std::source_location at) const {
  if (generation_.traces) Log_Line(text, at);
}

// The error's code is returned whether or not it is traced. Exceptions of other types pass
// through.
template <typename Operation>
Status ExcelDriver::Attempt(const LocalText& heading, const Operation& operation) {
  try {
    operation();
    return 0;
  } catch (const AutomationError& error) {
    Trace(heading);
    if (generation_.traces) Trace_Detail(error);
    return Status_Of(error);
  }
}

Status ExcelDriver::Start(bool visible) {
  // Remembered for EnableMouseKeybd, which shows the window later; nothing is made visible here.
  visible_ = visible;
  excel_.emplace();
  Trace({"Excel.Application iniciada", "Excel.Application is started"});
  if (visible) {
    Trace({"Ejecuta excel en modo visible", "Run excel visible"});
    Trace(In_All_Languages("Bring the Excel instance (main window) to the foreground. Cod=0"));
  } else {
    Trace({"Ejecuta excel en modo no visible", "Run excel not visible"});
  }
  Trace({"Libro de Excel abierto", "Workbook opened"});
  return 0;
}

void ExcelDriver::AddSheet(int number) {
  // The workbook is made on first use and shared by the sheets that follow.
  if (workbook_ == nullptr) workbook_ = &excel_->AddWorkbook();
  Trace({"Agrega una nueva hoja de Excel", "Add new Excel sheet"});
  while (workbook_->SheetCount() < number) workbook_->AddSheet();
  // Sheets count from 1. The chosen one becomes the target of later records.
  sheet_ = &workbook_->Sheet(number);
  Trace({"Activa la hoja de Excel", "Active Excel sheet"});
}

std::vector<std::string> ExcelDriver::SheetNames(std::string_view sheetList) const {
  // The first character decides for the whole list: "1st;Sales" yields no names, and the workbook
  // gets one unnamed sheet.
  if (sheetList.empty() || !Is_Sheet_Name_Char(sheetList.front())) return {};
  std::vector<std::string> names = Split_Sheet_List(sheetList);
  // Empty parts go before the limit is applied, so they use up no sheet.
  std::erase(names, "");
  names.resize(std::min(names.size(), generation_.mostSheets));
  for (std::string& name : names) {
    name.resize(std::min(name.size(), kLongestListedName));
    // Filtering comes after the cut and may leave nothing, as with "!!". Such a name keeps its
    // place and gets a made-up one in NameSheets.
    std::erase_if(name, std::not_fn(Is_Kept_In_Listed_Name));
  }
  return names;
}

// From the last to the first, which so ends up as the current one.
void ExcelDriver::NameSheets(const std::vector<std::string>& names) {
  if (names.empty()) {
    AddSheet(1);
    Trace({"Hoja (1) de Excel nombrada", "Excel sheet (1) named"});
  }
  for (int number = static_cast<int>(names.size()); number > 0; --number) {
    // With three names the first pass asks for sheet 3 and so adds the missing sheets; the passes
    // for 2 and 1 find theirs in place.
    AddSheet(number);
    const std::string& name = names[number - 1];
    // If numbering starts at 1, the second sheet becomes "Sheet2".
    const std::string madeUp = fmt::format("Sheet{}", generation_.firstSheetNumber + number - 1);
    workbook_->Rename(*sheet_, name.empty() ? madeUp : name);
    Log_Line(Localized_Format({"Hoja de Excel nombrada ({} | {})", "Excel sheet named ({} | {})"},
                              number, name));
  }
}

Status ExcelDriver::CreateSheets(std::string_view sheetList, bool visible) {
  if (!excel_) Start(visible);
  Trace({"Obtener Country Code", "Get Country Code"});
  try {
    NameSheets(SheetNames(sheetList));
  } catch (const AutomationError& error) {
    Show_Automation_Error(generation_.namingError, error);
    // Tells the caller that the user has already seen the error.
    return kFailedAndReported;
  }
  Trace({"Libera el libro", "Release book"});
  return 0;
}

void ExcelDriver::Quit(bool visible) {
  // Makes a second call, or one before Excel was started, harmless.
  if (!excel_) return;
  try {
    // Nobody can see or close a hidden workbook, so it is closed here; a visible one is left to
    // the user.
    if (!visible) excel_->CloseWorkbooks();
    excel_->LeaveToUser(Log_Descriptor_For_Others());
  } catch (const AutomationError& error) {
    ReportQuitError(error);
    // The user is waiting for a window that will not come.
    Show_Bridge_Error(error.description);
  }
  // Both point into what excel_ owns, so they are cleared along with it, even after an error.
  sheet_ = nullptr;
  workbook_ = nullptr;
  excel_.reset();
}

void ExcelDriver::ReportQuitError(const AutomationError& error) {
  Trace_Detail(error);
  Trace({"Error cuando se cierra la hoja de Excel", "Error when Excel is closed"});
}

void ExcelDriver::SaveAs(const fs::path& path) {
  // Messages are Windows-1252, while the path is UTF-8.
  const std::string name = From_Utf8(path.native());
  Trace(In_All_Languages("Guarda el archivo de Excel"));
  Trace(In_All_Languages(path.native()));
  // Checked here too, because a caller may pass a path that was not tested before, such as one
  // with an unusual extension.
  if (const WinError obstacle = Obstacle_To_Replacing(path); Failed(obstacle)) {
    constexpr LocalText kCannotDelete{"No se puede borrar el libro de Excel {}",
                                      "Could not delete the Excel workbook {}"};
    return Show_Bridge_Error(Localized_Format(kCannotDelete, name), obstacle);
  }
  Trace(In_All_Languages("Intenta guardar el archivo de Excel"));
  try {
    workbook_->SaveAs(path);
    Trace(In_All_Languages("Archivo guardado"));
  } catch (const AutomationError& error) {
    // The failure is shown but not returned, so the caller goes on as after a successful save.
    Show_Automation_Error(
        {"El documento de Excel no pudo ser guardado", "The Excel workbook could not be saved"},
        error);
  }
}

Status ExcelDriver::PutValue(std::string_view address, std::string_view value) {
  return Attempt(In_All_Languages("Error Cell Value"),
                 [&] { sheet_->SetValue(Worksheet::RangeAt(address), value); });
}

Status ExcelDriver::PutFormula(std::string_view address, std::string_view formula) {
  // Function names are translated for country code 34 alone; elsewhere the formula goes in as
  // sent.
  const std::string local =
      excel_->CountryCode() == kSpain ? With_Spanish_Function_Names(formula) : std::string(formula);
  return Attempt({"Error en formula", "Error Cell Formula"},
                 [&] { sheet_->SetFormula(Worksheet::RangeAt(address), local); });
}

Status ExcelDriver::FormatCells(std::string_view address, const XL_QUEUE_RECORD& format) {
  return Attempt(In_All_Languages("Error Cell Char"),
                 [&] { Apply_Format(*sheet_, Worksheet::RangeAt(address), format); });
}

Status ExcelDriver::FormatColumns(std::string_view address, const XL_QUEUE_RECORD& format) {
  // The address is widened to whole columns, so the rows in it do not matter.
  return Attempt(In_All_Languages("Error: ColumnChar"), [&] {
    Apply_Format(*sheet_, Worksheet::RangeAt(address).EntireColumn(), format);
  });
}

Status ExcelDriver::FormatRows(std::string_view address, const XL_QUEUE_RECORD& format) {
  return Attempt(In_All_Languages("Error: RowChar"),
                 [&] { Apply_Format(*sheet_, Worksheet::RangeAt(address).EntireRow(), format); });
}

Status ExcelDriver::SheetProperties(std::string_view, const XL_QUEUE_RECORD& format) {
  // Other items count as done. Fit wraps the text of all cells, whatever address came with the
  // record.
  if (format.item != XlItem::Fit) return 0;
  return Attempt(In_All_Languages("Error WorkSheet Char"),
                 [&] { sheet_->Set(Worksheet::Cells(), Property::WrapText, true); });
}

Status ExcelDriver::RenameSheet(std::string_view name) {
  // An unusable name is passed over with status 0, and the sheet keeps the one it has.
  if (name.empty() || !Is_Sheet_Name_Char(name.front())) return 0;
  // Attempt is not used because this failure is logged even when the driver does not trace.
  try {
    workbook_->Rename(*sheet_, name);
  } catch (const AutomationError& error) {
    Log_Line(generation_.renameError);
    Trace_Detail(error);
    return Status_Of(error);
  }
  if (generation_.traces) {
    Log_Line(Localized_Format(
        {"Hoja de Excel cambiada de nombre  ({})", "Excel sheet name changed  ({})"}, name));
  }
  return 0;
}

// There is no window to lock. A visible export shows from the moment its records begin.
Status ExcelDriver::EnableMouseKeybd(bool on) {
  // This nonzero status makes the record loop of the export abandon the queue.
  if (!excel_) return kCannotRun;
  Trace({"EnableMouseKeybd: Permite que el usuario interactue con Excel",
         "EnableMouseKeybd: Allows the user interacts with Excel"});
  // Turning input off marks the start of the records, which is when a visible export appears.
  // Turning it on changes nothing in the window.
  if (!on && visible_) excel_->SetVisible(true);
  return 0;
}

Status ExcelDriver::IsAlive() {
  // Reads the style of one cell and drops the result; what matters is whether the call throws.
  return Attempt(In_All_Languages("Error Is Excel Alive"), [&] { sheet_->StyleAt({1, 1}); });
}

}  // namespace kiv::xlauto
