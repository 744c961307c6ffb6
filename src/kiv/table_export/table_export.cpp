#include "kiv/table_export/table_export.h"

#include <fmt/format.h>

#include <QFontInfo>
#include <charconv>
#include <chrono>
#include <cmath>

#include "db/idle_poll.h"
#include "kiv/controls/block/block_hooks.h"
#include "kiv/controls/block/bloque.h"
#include "kiv/dialogs/message_dialog.h"
#include "kiv/forms/event_dispatch.h"
#include "kiv/forms/ventana.h"
#include "kiv/grid/vargrd.h"
#include "kiv/look/named_font.h"
#include "platform/code_page.h"
#include "platform/environment.h"
#include "qz/base/env.h"
#include "qz/base/language.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/fields/field_display.h"
#include "qz/interpreter/fields/field_item.h"
#include "qz/interpreter/settings.h"
#include "qz/values/edit_picture.h"
#include "rz/export_queue/export_writer.h"
#include "rz/export_queue/grid_cells.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

// The program hears these on the block, on its definition and on those of its cells.
constexpr KeyCode kEventExportWanted = 2050;
constexpr KeyCode kEventExportAllowed = 2047;
constexpr KeyCode kEventExportCell = 1538;
constexpr KeyCode kEventExportDone = 1540;

// As the message dialog reads them: OK with an information icon, Yes and No, Yes, No and Cancel,
// OK with a warning icon.
constexpr uint32_t kOkBox = 0x2040;
constexpr uint32_t kYesNoBox = 0x2024;
constexpr uint32_t kYesNoCancelBox = 0x2021;
constexpr uint32_t kWarningBox = 0x2030;
constexpr auto kBoxPatience = 10000ms;

constexpr size_t kLongestTitle = 260;
constexpr size_t kLongestCellText = 1023;
constexpr size_t kLongestStoredValue = 15;    // of a cell's value before its formatting
constexpr int kNarrowestColumn = 2;           // pixels; narrower ones do not show
constexpr int kPixelsPerWidthUnit = 6;        // of the spreadsheet's column widths
constexpr uint16_t kFormatsNumbers = 0x0400;  // of a column's ObjectAttr::lookFlags
constexpr int kNormalWeight = 400;
constexpr int kScreenDotsPerInch = 96;
constexpr int kPointsPerInch = 72;

constexpr LocalText kNoData{"No hay datos para pasar a Excel !",
                            "There is no data to export to Excel !",
                            "Não há dados para passar a Excel !"};
constexpr LocalText kWarningCaption{"Aviso de exportación a Excel", "Exporting to Excel Warning",
                                    "Aviso de exportação a Excel"};
constexpr LocalText kConfirmCaption{"Confirmación", "Confirmation", "Confirmação"};
constexpr LocalText kConfirm{"Está seguro que desea pasar los datos a Excel?",
                             "Do you want to export the table to Excel?",
                             "Você está certo que deseja passar os dados a Excel?"};
constexpr LocalText kSelectedOnly{"Desea pasar los datos seleccionados?",
                                  "Do you want to export the selected data to Excel?",
                                  "Deseja passar os dados selecionados?"};
constexpr LocalText kAnotherExport{
    "Hay otra exportación pendiente de datos a Excel. No se puede realizar la operación por el "
    "momento",
    "There is another export pending. This operation could not be performed at this moment",
    "Há outra exportação pendente de dados a Excel. Não se pode realizar a operação por o "
    "momento"};

// The queue could not be made, or its bridge could not be started: nothing can reach the sheet.
constexpr LocalText kNotStarted{"No se pudo iniciar la exportación de datos a Excel (código {}).",
                                "The export of data to Excel could not be started (code {}).",
                                "Não se pôde iniciar a exportação de dados a Excel (código {})."};

constexpr LocalText kColumnWidthFailed{" XL: Error al poner ancho a una columna",
                                       " XL: Error applying width to a column",
                                       " XL: Erro ao pôr largura a uma coluna"};
constexpr LocalText kColumnAlignmentFailed{" XL: Error al dar alineación a una columna",
                                           " XL: Error applying alignment to a columna",
                                           " XL: Erro ao dar alinhamento a uma coluna"};
constexpr LocalText kTitleFailed{" XL: Error al pasar el titulo", " XL: Error passing title",
                                 " XL: Erro ao passar o título"};
constexpr LocalText kCellFailed{" XL: Error al poner dato de celda", " XL: Error putting cell data",
                                " XL: Erro ao pôr dado de célula"};
constexpr LocalText kMergeFailed{" XL: Error al juntar celdas de EXCEL",
                                 " XL: Error merging Excel cells",
                                 " XL: Erro ao juntar células de EXCEL"};
constexpr LocalText kJustifyFailed{
    " XL: Error al aplicar la característica justificar al juntar las celdas de Excel",
    " XL: Error applying justify charasteristic to joins the cells in Excel",
    " XL: Erro ao aplicar característica justificar as juntas las celdas de Excel"};
constexpr LocalText kCellAlignmentFailed{" XL: Error al dar alineación a una celda",
                                         " XL: Error applying alignment to a cell",
                                         " XL: Erro ao dar alinhamento a uma célula"};
constexpr LocalText kBoldFailed{" XL: Error al poner negrillas a encabezado/pie",
                                " XL: Error applying bold characteristic to heading/foot",
                                " XL: Erro ao pôr negrito ao cabeçalho/pé"};
constexpr LocalText kBandValueFailed{" XL: Error al pasar dato de encabezado/pie",
                                     " XL: Error passing head/foot data",
                                     " XL: Erro ao passar dado de cabeçalho/pé"};

constexpr std::string_view kStartTrace = "XL: Envio de datos a excel: Inicio";
constexpr std::string_view kRowTrace = "XL: Envio de datos a excel: Cuerpo, siguiente fila";
constexpr std::string_view kBandTrace =
    "XL: Envío de datos a excel: Cabecera/Pie, siguiente columna";
constexpr std::string_view kEndTrace = "XL: Fin de Envio de datos a excel ";

// Also when no export is active: the queue has gone, and nothing after this can reach it.
constexpr uint16_t kQueueGone = 30000;

// Thrown by a writer call whose failure ends the run.
struct QueueLost {};

int Env_Number(std::string_view name) { return Setting_Integer(Get_Env(name).value_or("")); }

std::string Alignment_Letters(CellAlignment alignment) {
  constexpr std::pair<CellAlignment, char> kLetters[] = {{kCellLeft, 'L'},   {kCellRight, 'R'},
                                                         {kCellCentre, 'C'}, {kCellTop, 'T'},
                                                         {kCellBottom, 'D'}, {kCellMiddle, 'M'}};
  std::string letters;
  for (const auto& [bit, letter] : kLetters) {
    if ((alignment & bit) != 0) letters += letter;
  }
  return letters;
}

// What a spreadsheet shows for a grid column of that many pixels.
int Width_Units(int pixels) { return (pixels - 2) / kPixelsPerWidthUnit + 1; }

int Point_Size(const QFont& font) {
  if (font.pointSize() > 0) return font.pointSize();
  return font.pixelSize() * kPointsPerInch / kScreenDotsPerInch;
}

// A heading of a numeric item shows its amount with a currency sign, which a number cannot carry.
std::string_view Without_Currency(std::string_view text) {
  for (const std::string_view sign : {"S/.", "$", "\xA3"}) {
    if (text.starts_with(sign)) return text.substr(sign.size());
  }
  return text;
}

// What a picture shows of an amount, as the number preparation reads it: without the currency
// symbol ("S/." at first, whose point is none), with the point and separators written as in the
// picture (`QZ_NUM_SEPARATORS=,.` shows 1234.5 as 1.234,50), and with the sign of a credit that the
// picture shows as CR, DB or parentheses.
std::string Amount_As_Written(std::string_view shown, bool negative) {
  std::string text(shown);
  if (const std::string_view currency = Picture_Currency(); !currency.empty()) {
    for (size_t at = text.find(currency); at != std::string::npos; at = text.find(currency)) {
      text.erase(at, currency.size());
    }
  }
  // Blanks that pad the amount are none of its separators, also where a blank separates thousands.
  text = Trim(text);
  constexpr std::string_view kWritten = ".,'";
  const std::string_view chosen = Picture_Separators().substr(0, kWritten.size());
  if (chosen != kWritten) {
    for (char& c : text) {
      if (const size_t at = chosen.find(c); at != std::string_view::npos) c = kWritten[at];
    }
  }
  if (negative && text.find('-') == std::string::npos) text.insert(0, "-");
  return text;
}

// The picture that the grid shows an item's value through, its own or its data's; empty when none.
std::string Shown_Picture(const ObjectDef& item) {
  const std::optional<ItemDesc> desc = Field_Data_Item(item);
  const std::optional<FieldPicture> picture = desc ? Get_Picture(*desc, item.item) : std::nullopt;
  return picture && !picture->isArray ? std::string(Until_Nul(picture->text)) : std::string();
}

// Whether two plain numbers agree as far as `decimals` go; also when either is none.
bool Is_Same_Amount(std::string_view shown, std::string_view exact, int decimals) {
  const auto read = [](std::string_view text) {
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc{} && end == text.data() + text.size() ? std::optional(number)
                                                                    : std::nullopt;
  };
  const std::optional<double> a = read(shown);
  const std::optional<double> b = read(exact);
  return !a || !b || std::abs(*a - *b) < std::pow(10.0, -decimals);
}

// Makes the amount that the grid shows the plain number that the sheet is to hold, and answers
// the item of the format that shows it.
std::string Prepare_Amount(const ObjectDef& item, const StoredCell& stored, std::string& text) {
  const std::string picture = Shown_Picture(item);
  if (picture.empty()) return XL_Number_Format(text);
  const std::string_view storedValue = stored.rawValue;
  text = Amount_As_Written(text, Trim(storedValue).starts_with('-'));
  const int shownDecimals = XL_Plain_Number(text).decimalCount;
  std::string numberItem = XL_Number_Format(text);
  // A number too wide for its picture shows the picture itself, or only its last digits. The grid
  // keeps only the first characters of a value, which may cut it, and a value written with an
  // exponent is no plain number; a scaled field shows another unit.
  const bool isWhole = storedValue.size() < kLongestStoredValue &&
                       storedValue.find_first_not_of(" +-.0123456789") == std::string_view::npos;
  if (isWhole && !field::Has(item.item.inputFlags, field::kScaled)) {
    std::string exact = XL_Plain_Number(storedValue).text;
    if (!Is_Same_Amount(text, exact, shownDecimals)) text = std::move(exact);
  }
  return numberItem;
}

// QZ_DATE_PIC=USA shows the month where a picture of DD and MM has the day; the sheet's format
// shows it there too. Quoted text keeps its letters.
std::string As_Shown_Date_Picture(std::string picture) {
  if (environment::Get("QZ_DATE_PIC") != "USA") return picture;
  // As the grid decides it, by the picture's date parts and not by the letters of its texts.
  CompiledPicture compiled;
  if (Failed(Compile_Edit_Picture(std::nullopt, picture, compiled))) return picture;
  const auto count = [&](CompiledPicture::Role role) {
    return std::ranges::count(compiled.positions, role, &CompiledPicture::Position::role);
  };
  if (count(CompiledPicture::Role::Day) != 2 || count(CompiledPicture::Role::Month) != 2) {
    return picture;
  }
  char quote = '\0';
  for (char& c : picture) {
    if (quote == '\0' && (c == '{' || c == '[')) quote = c == '{' ? '}' : ']';
    if (c == quote) quote = '\0';
    if (quote != '\0') continue;
    if (To_Upper_Ascii(c) == 'D') {
      c = static_cast<char>(c + ('M' - 'D'));
    } else if (To_Upper_Ascii(c) == 'M') {
      c = static_cast<char>(c - ('M' - 'D'));
    }
  }
  return picture;
}

// A text such as the code 007 is no amount: a number would lose its zeros.
bool Has_Leading_Zeros(std::string_view text) {
  text = Skip_Blanks(text);
  if (!text.empty() && Is_Sign_Char(text.front())) text = Skip_Blanks(text.substr(1));
  return text.size() > 1 && text[0] == '0' && Is_Digit(text[1]);
}

// The window's own colour, in a grid that follows the system's colours, is no colour of the cell.
int32_t Exported_Background(Colour back, const GridStyle& style) {
  const bool isWindows = style.backIsSystemColour && back == System_Colour(SystemColour::Window);
  return back == kColourUndefined || isWindows ? XlColours::kUnchanged : static_cast<int32_t>(back);
}

class TableExport {
 public:
  explicit TableExport(CVentanaControlBloque& block) : block_(block), grid_(block.Grid()) {}

  int Run();

 private:
  bool Confirm();
  void ReadSettings();
  void ExportColumns();
  void ExportColumn(int sheetColumn, const ShownColumn& shown);
  void ExportTitle();
  void ExportBand(GridBand band, bool checked);
  void ExportBandCell(int row, int column, int sheetRow, int sheetColumn, bool checked);
  void ExportRows();
  void ExportRow(int row);
  // Answers whether the row ends after this cell.
  bool ExportCell(int row, int column, int sheetColumn);
  void SendValueFormat(const ObjectDef& item, const StoredCell& stored, std::string& text,
                       int sheetColumn, bool& asText);
  void FireCellEvent(const ObjectDef& item, int column, int row);

  // A failure is logged; one that means the queue has gone ends the run.
  void Check(XlResult result, const LocalText& failure);
  void Check(XlResult result) { Check(result, {}); }
  void Trace_Step(std::string_view text) const {
    if (traces_) Log_Error_Value(text, 0);
  }
  bool IsCounted(int column) const {
    return !selectedOnly_ || grid_.Rows().GetColumnSegmentIndex(column) == currentSegment_;
  }
  bool HandlesCellEvent(const std::vector<ObjectPtr>& items) const;

  CVentanaControlBloque& block_;
  C_VARGRD& grid_;
  std::string title_;
  bool selectedOnly_ = false;
  int currentSegment_ = 0;
  bool traces_ = false;
  int topMargin_ = 0;
  int leftMargin_ = 0;
  int rightMargin_ = 0;
  bool withTitle_ = false;
  bool withColours_ = false;
  bool allDecimals_ = false;
  XlLocaleInfo locale_;
  int sheetRow_ = 1;
  int lastSheetColumn_ = 0;  // of the table, without the columns added on the right
};

int TableExport::Run() {
  const int wanted = block_.FireEvent(kEventExportWanted);
  if (wanted == kKeyTaken || !block_.IsAlive()) return 1;
  const int allowed = block_.FireEvent(kEventExportAllowed);
  if (allowed == kKeyTaken || !block_.IsAlive()) return 1;
  if (grid_.ShownColumns().empty() || grid_.RowCount() == 0) {
    Show_Message_Dialog(Localized(kNoData), Localized(kWarningCaption), kOkBox, kBoxPatience);
    return 1;
  }
  if (!Confirm()) return 0;

  title_ = block_.GetVentana().GetTitleText().substr(0, kLongestTitle);
  const XlResult started = XL_Start(title_);
  if (started == XlResult::AlreadyActive) {
    Show_Message_Dialog(Localized(kAnotherExport), Localized(kWarningCaption), kWarningBox,
                        kBoxPatience);
    // One whose bridge has gone would otherwise block every later export.
    if (!XL_Bridge_Is_Running()) XL_End();
    return 1;
  }
  if (Failed(started)) {
    const auto code = static_cast<uint16_t>(started);
    Log_Error_Value(Localized_Format(kNotStarted, code), code);
    Show_Message_Dialog(Localized_Format(kNotStarted, code), Localized(kWarningCaption),
                        kWarningBox, kBoxPatience);
    return 1;
  }
  try {
    Net_Idle_Poll(true);
    traces_ = Get_Env("QZ_LOG_EXCEL") == "TRUE";
    for (const char* name : {"QZNUMTOP", "QZNUMLEFT", "QZNUMRIGHT", "QZWINDOWNAME"}) {
      Set_Env(name, std::nullopt);
    }
    const ObjectDef& definition = block_.GetDefinition();
    const int before = Dispatch_Object_Event(block_.Handle(), definition, kEventExportCell);
    if (before != kKeyTaken && block_.IsAlive()) {
      ReadSettings();
      Trace_Step(kStartTrace);
      ExportColumns();
      ExportTitle();
      if (!selectedOnly_)
        ExportBand(GridBand::Heading, HandlesCellEvent(block_.Parts().title.items));
      ExportRows();
      if (!selectedOnly_)
        ExportBand(GridBand::Footer, HandlesCellEvent(block_.Parts().footer.items));
      if (block_.IsAlive()) Dispatch_Object_Event(block_.Handle(), definition, kEventExportDone);
      Trace_Step(kEndTrace);
    }
  } catch (const QueueLost&) {
  }
  XL_End();
  return 1;
}

bool TableExport::Confirm() {
  if (Show_Message_Dialog(Localized(kConfirm), Localized(kConfirmCaption), kYesNoBox,
                          kBoxPatience) != BoxAnswer::Yes) {
    return false;
  }
  if (grid_.SelectedRows().size() > 1) {
    const BoxAnswer answer = Show_Message_Dialog(
        Localized(kSelectedOnly), Localized(kConfirmCaption), kYesNoCancelBox, kBoxPatience);
    if (answer != BoxAnswer::Yes && answer != BoxAnswer::No) return false;
    selectedOnly_ = answer == BoxAnswer::Yes;
  }
  currentSegment_ = grid_.CurrentSegment();
  return block_.IsAlive();
}

// The before-export event may have set the margins.
void TableExport::ReadSettings() {
  topMargin_ = std::max(Env_Number("QZNUMTOP"), 0);
  leftMargin_ = std::max(Env_Number("QZNUMLEFT"), 0);
  rightMargin_ = std::max(Env_Number("QZNUMRIGHT"), 0);
  withTitle_ = Env_Number("QZWINDOWNAME") != 0 && !title_.empty();
  const std::string colours = Get_Env("QZ_COLOR_EXCEL").value_or("");
  withColours_ =
      !colours.empty() && std::string_view("1SsYy").find(colours.front()) != std::string_view::npos;
  allDecimals_ = Get_Env("QZ_USE_CALC").has_value();
  locale_ = XL_Locale_Info();
}

void TableExport::Check(XlResult result, const LocalText& failure) {
  if (!Failed(result)) return;
  const auto code = static_cast<uint16_t>(result);
  if (code == kQueueGone || result == XlResult::NotActive) throw QueueLost{};
  if (!failure.spanish.empty()) Log_Error_Value(Localized(failure), code);
}

bool TableExport::HandlesCellEvent(const std::vector<ObjectPtr>& items) const {
  return std::ranges::any_of(items, [](const ObjectPtr& item) {
    return item && Has_Event_Handler(*item, kEventExportCell);
  });
}

void TableExport::ExportColumns() {
  const ShownColumn* first = nullptr;
  const ShownColumn* last = nullptr;
  int sheetColumn = 1;
  for (const ShownColumn& shown : grid_.ShownColumns()) {
    if (!IsCounted(shown.column) || shown.width < kNarrowestColumn) continue;
    ExportColumn(sheetColumn++, shown);
    if (first == nullptr) {
      first = &shown;
      for (int copies = leftMargin_; copies > 0; --copies) ExportColumn(sheetColumn++, shown);
    }
    last = &shown;
  }
  lastSheetColumn_ = sheetColumn - 1;
  for (int copies = 0; last != nullptr && copies < rightMargin_; ++copies) {
    ExportColumn(sheetColumn++, *last);
  }
}

void TableExport::ExportColumn(int sheetColumn, const ShownColumn& shown) {
  std::string items;
  if (const NamedFont* named = grid_.Style().font) {
    const QFont& font = named->font;
    // The face that the grid is drawn in: the one that the style names is often not installed.
    items += fmt::format("F({})N({})", QFontInfo(font).family().toStdString(), Point_Size(font));
    if (font.italic()) items += 'I';
    if (font.underline()) items += 'U';
  }
  items += fmt::format("W({})", Width_Units(shown.width));
  Check(XL_Set_Range(1, sheetColumn));
  Check(XL_Send_Format(items, XL_CMD_COLUMN_FORMAT), kColumnWidthFailed);
  const std::string alignment = Alignment_Letters(grid_.Column(shown.column).alignment);
  if (!alignment.empty()) {
    Check(XL_Send_Format(alignment, XL_CMD_COLUMN_FORMAT), kColumnAlignmentFailed);
  }
  Net_Idle_Poll();
}

void TableExport::ExportTitle() {
  if (withTitle_) {
    Check(XL_Set_Range(1, 1, 1, 1), kTitleFailed);
    Check(XL_Send_Format("B", XL_CMD_CELL_FORMAT), kTitleFailed);
    Check(XL_Put_Cell({1}, {1}, title_), kTitleFailed);
  }
  sheetRow_ = 1 + (withTitle_ ? 1 : 0) + topMargin_;
}

void TableExport::ExportBand(GridBand band, bool checked) {
  const BandStyle& style = band == GridBand::Heading ? grid_.Style().heading : grid_.Style().footer;
  if (style.rowHeight <= 0) return;
  const int last = Last_Row_Of(band);
  for (int row = last - style.rows + 1; row <= last; ++row) {
    int sheetColumn = leftMargin_;
    // A copy, since the cells' events may change the columns.
    const std::vector<ShownColumn> columns = grid_.ShownColumns();
    for (const ShownColumn& shown : columns) {
      if (shown.width < kNarrowestColumn) continue;
      ExportBandCell(row, shown.column, sheetRow_, ++sheetColumn, checked);
    }
    ++sheetRow_;
  }
}

void TableExport::ExportBandCell(int row, int column, int sheetRow, int sheetColumn, bool checked) {
  if (traces_) Log_Error_Value(From_Utf8(kBandTrace), 0);
  const HeadingCell* cell = grid_.HeadingCellAt(column, row);
  if (cell == nullptr) return;
  // A joined cell is written from its first shown column and row, over those that show.
  int shownColumns = 0;
  bool isOrigin = row == cell->topRow;
  for (const ShownColumn& shown : grid_.ShownColumns()) {
    if (!cell->Covers(shown.column, cell->topRow) || shown.width <= 0) continue;
    if (shownColumns++ == 0) isOrigin = isOrigin && shown.column == column;
  }
  if (!isOrigin) return;
  if (shownColumns > 1 || cell->rows > 1) {
    Check(XL_Set_Range(sheetRow, sheetColumn, sheetRow + cell->rows - 1,
                       sheetColumn + std::max(shownColumns, 1) - 1),
          kMergeFailed);
    Check(XL_Send_Format("E", XL_CMD_CELL_FORMAT), kMergeFailed);
  } else {
    Check(XL_Set_Range(sheetRow, sheetColumn));
  }
  const CellAlignment alignment =
      cell->look.alignment != 0 ? cell->look.alignment : grid_.Column(column).alignment;
  if (const std::string letters = Alignment_Letters(alignment); !letters.empty()) {
    Check(XL_Send_Format(letters, XL_CMD_CELL_FORMAT), kCellAlignmentFailed);
  }
  Check(XL_Send_Format("B", XL_CMD_CELL_FORMAT), kBoldFailed);

  const ObjectDef* item = cell->definition;
  if (checked && item != nullptr) {
    const int answer = Dispatch_Object_Event(block_.Handle(), *item, kEventExportCell);
    if (!block_.IsAlive()) throw QueueLost{};
    if (answer == kKeyTaken) return;
  }
  if (item != nullptr && item->item.numberFormat) {
    XL_Cell_Number_Format(Eval_Expr_Text(item->item.numberFormat).value, sheetRow, sheetColumn,
                          locale_);
  }
  std::string_view text = cell->text;
  if (item != nullptr && Is_Numeric_Type(static_cast<ValueType>(item->item.dataType))) {
    text = Without_Currency(text);
  }
  Check(XL_Put_Cell({sheetRow}, {sheetColumn}, text), kBandValueFailed);
  Net_Idle_Poll();
}

void TableExport::ExportRows() {
  std::vector<int> rows;
  if (selectedOnly_) {
    rows = grid_.SelectedRows();
  } else {
    for (int row = 0; row < grid_.RowCount(); ++row) rows.push_back(row);
  }
  for (const int row : rows) {
    if (!block_.IsAlive()) throw QueueLost{};
    if (row >= grid_.RowCount()) continue;
    // The queue has no rows beyond this one; what follows would land at the top of the sheet.
    if (sheetRow_ > kXlLastRow) {
      Log_Error_Value(Localized(kCellFailed), static_cast<uint16_t>(XlResult::NoBlock));
      return;
    }
    ExportRow(row);
  }
}

void TableExport::ExportRow(int row) {
  Trace_Step(kRowTrace);
  int sheetColumn = leftMargin_ + 1;
  std::optional<std::pair<int, CellAlignment>> wholeRow;          // its column and alignment
  const std::vector<ShownColumn> columns = grid_.ShownColumns();  // the cells' events may change it
  for (const ShownColumn& shown : columns) {
    const int column = shown.column;
    if (!IsCounted(column) || column >= std::ssize(block_.Parts().columns)) continue;
    const ShownCell cell = grid_.OnGetCell(column, row);
    // A copy: evaluating the cell's formats may run program code, after which `stored` may be gone.
    const StoredCell stored = cell.stored != nullptr ? *cell.stored : StoredCell{};
    std::string_view text = std::string_view(cell.text).substr(0, kLongestCellText);
    // The grid's loader has taken the markers off its cells, and hides what a spanning cell
    // covers; a text that still has them comes from elsewhere.
    const bool joinsRow = cell.look.spansRow || text.starts_with('^');
    if (text.starts_with('^')) text.remove_prefix(1);
    const bool endsRow = cell.look.spansRow || (joinsRow && text.starts_with('~'));
    if (joinsRow && text.starts_with('~')) text.remove_prefix(1);
    if (!joinsRow && shown.width <= 1) continue;
    if (joinsRow) {
      const CellAlignment own = cell.look.alignment & kCellHorizontal;
      wholeRow = {sheetColumn, own != 0 ? own : grid_.Column(column).alignment};
    }

    std::string value(text);
    const ObjectDef& item = *block_.Parts().columns[column].item;
    bool asText = false;
    SendValueFormat(item, stored, value, sheetColumn, asText);
    if (cell.look.multiLine) Check(XL_Send_Format("A", XL_CMD_SHEET_PROPS));
    if (asText && (grid_.Column(column).alignment & kCellRight) != 0) {
      value.erase(0, value.find_first_not_of(' ') == std::string::npos
                         ? value.size()
                         : value.find_first_not_of(' '));
    }
    Check(XL_Put_Cell({sheetRow_}, {sheetColumn}, value), kCellFailed);

    std::string looks;
    if (cell.look.font != nullptr) {
      const QFont& font = cell.look.font->font;
      if (font.weight() > kNormalWeight) looks += 'B';
      if (font.italic()) looks += 'I';
      if (font.underline()) looks += 'U';
    }
    const CellLook* own = stored.look.get();
    if (!looks.empty() || (withColours_ && own != nullptr))
      Check(XL_Set_Range(sheetRow_, sheetColumn));
    if (!looks.empty()) Check(XL_Send_Format(looks, XL_CMD_CELL_FORMAT));
    if (withColours_ && own != nullptr &&
        (own->text != kColourUndefined || own->back != kColourUndefined)) {
      const XlColours colours{.text = own->text != kColourUndefined
                                          ? static_cast<int32_t>(own->text)
                                          : XlColours::kUnchanged,
                              .background = Exported_Background(own->back, grid_.Style())};
      Check(XL_Send_Format(XL_Colour_Item(colours), XL_CMD_CELL_FORMAT));
    }
    if (Has_Event_Handler(item, kEventExportCell)) FireCellEvent(item, column, row);
    ++sheetColumn;
    if (endsRow) break;
  }
  if (block_.GetDefinition().attr.rowHeight != 0) {
    Check(XL_Set_Range(sheetRow_, 1));
    Check(XL_Send_Format(fmt::format("H({})", grid_.Style().rowHeight), XL_CMD_ROW_FORMAT));
  }
  if (wholeRow) {
    const auto [column, alignment] = *wholeRow;
    Check(XL_Set_Range(sheetRow_, column, sheetRow_, std::max(lastSheetColumn_, column)),
          kMergeFailed);
    Check(XL_Send_Format("E", XL_CMD_CELL_FORMAT), kMergeFailed);
    const char* justify = (alignment & kCellCentre) ? "C" : (alignment & kCellLeft) ? "L" : "R";
    Check(XL_Send_Format(justify, XL_CMD_CELL_FORMAT), kJustifyFailed);
  }
  ++sheetRow_;
  Net_Idle_Poll();
}

// Sends the cell's number format, and makes the value what the spreadsheet is to read.
void TableExport::SendValueFormat(const ObjectDef& item, const StoredCell& stored,
                                  std::string& text, int sheetColumn, bool& asText) {
  const std::string format =
      item.item.numberFormat ? Eval_Expr_Text(item.item.numberFormat).value : std::string();
  const ValueType type = stored.type;
  auto asPlainText = [&] {
    Check(XL_Set_Range(sheetRow_, sheetColumn));
    Check(XL_Send_Format("P(@)", XL_CMD_CELL_FORMAT));
    asText = true;
  };
  if (format == "@") return asPlainText();
  const std::string picture = item.item.picture ? Eval_Expr_Text(item.item.picture).value : "";
  const bool isNumber = Is_Numeric_Type(type) ||
                        (type == ValueType::Text && XL_Is_Number(text) && !Has_Leading_Zeros(text));
  if ((item.attr.lookFlags & kFormatsNumbers) != 0 && format.empty() && isNumber) {
    const std::string numberItem =
        Is_Numeric_Type(type) ? Prepare_Amount(item, stored, text) : XL_Number_Format(text);
    Check(XL_Set_Range(sheetRow_, sheetColumn));
    Check(XL_Send_Format(numberItem, XL_CMD_CELL_FORMAT));
    return;
  }
  const std::string datePicture = As_Shown_Date_Picture(picture);
  const XlCellSource source{
      .type = type, .raw = stored.rawValue, .picture = datePicture, .format = format};
  if (XL_Time_Cell(text, sheetRow_, sheetColumn, source, allDecimals_)) return;
  // A date that the grid shows is read, and formatted, in the order that the grid shows it in:
  // QZ_DATE_PIC=USA puts a month of two digits first, and leaves a month's name after the day.
  const bool namesMonth = text.size() > 3 && Is_Letter(text[3]);
  const XlDateReading reading{
      .monthFirst = environment::Get("QZ_DATE_PIC") == "USA" && !namesMonth,
      .locale = {.dateOrder = DateOrder::DayMonthYear, .spanish = locale_.spanish}};
  if (XL_Date_Cell(text, sheetRow_, sheetColumn, source, reading)) return;
  if (!format.empty()) {
    XL_Cell_Number_Format(format, sheetRow_, sheetColumn, locale_);
    return;
  }
  asPlainText();
}

// The program sees the row's record while it adds to the cell.
void TableExport::FireCellEvent(const ObjectDef& item, int column, int row) {
  const int segment = grid_.Rows().GetColumnSegmentIndex(column);
  const GridSegment& source = block_.Segments()[segment];
  const RecordNumber current = grid_.CurrentRecordOf(segment);
  source.GotoRecord(grid_.RecordAtRow(segment, row));
  Dispatch_Object_Event(block_.Handle(), item, kEventExportCell);
  if (!block_.IsAlive()) throw QueueLost{};
  source.GotoRecord(current);
}

}  // namespace

int Export_Table(CVentanaControlBloque& block) { return TableExport(block).Run(); }

void Install_Table_Export() {
  Block_Hooks().exportTable = [](CVentanaControlBloque& block) { Export_Table(block); };
}

}  // namespace kiv
