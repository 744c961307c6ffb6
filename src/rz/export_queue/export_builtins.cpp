/*
 * Binds the XL_ functions of the interpreted language to the export writer. The handlers read
 * their operands from the call in order, hand them to the writer and return its result as a
 * number, except XL_FIN, which returns none. Install_Spreadsheet_Export registers them, and hooks
 * the release of blocks and the final wait into the interpreter.
 */
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/statement_table.h"
#include "rz/export_queue/export_writer.h"
#include "rz/export_queue/install.h"

namespace kiv {
namespace {

StatementResult Answer(Statement& call, XlResult result) {
  return call.ReturnShort(static_cast<int>(result));
}

struct CellOperands {
  // Members are initialised in the order they are declared, whatever this list says, and each read
  // takes the next operand of the call. Moving a field below would give it another field's
  // operand.
  explicit CellOperands(Statement& call)
      : rowMode(call.Display()),
        row(call.Short()),
        columnMode(call.Display()),
        column(call.Short()),
        text(call.Display()) {}

  // The coordinate's mode is a view of rowMode, so it must not outlive this object.
  XlCoordinate Row() const { return {row, rowMode}; }
  XlCoordinate Column() const { return {column, columnMode}; }

  // In the order of the operands.
  std::string rowMode;
  int row;
  std::string columnMode;
  int column;
  std::string text;
};

StatementResult Builtin_XL_INICIO(Statement& call) { return Answer(call, XL_Start(call.Text())); }

StatementResult Builtin_XL_FIN(Statement&) {
  XL_End();
  return kGoOn;
}

StatementResult Builtin_XL_CELDA(Statement& call) {
  const CellOperands cell(call);
  // Month first: "03/04/2024" is read as 4 March.
  const XlDateReading reading{.monthFirst = true, .locale = XL_Locale_Info()};
  return Answer(call, XL_Put_Cell(cell.Row(), cell.Column(), cell.text, reading));
}

StatementResult Builtin_XL_FORMULA(Statement& call) {
  const CellOperands cell(call);
  return Answer(call, XL_Put_Formula(cell.Row(), cell.Column(), cell.text));
}

template <XlCommand kCode>
StatementResult Builtin_XL_CARACTER(Statement& call) {
  return Answer(call, XL_Send_Format(call.Text(), kCode));
}

// A property that is neither a format nor the name sends nothing, and says so.
StatementResult Builtin_XL_PROPIEDADES_HOJA(Statement& call) {
  // Programs see the same 2 for XlResult::NoBlock and XlResult::EmptyName.
  constexpr int kUnknownProperty = 2;
  const std::string property = call.Text();
  const std::string value = call.TextOr("");
  if (property.starts_with('A')) return Answer(call, XL_Send_Format(property, XL_CMD_SHEET_PROPS));
  if (property == "NOMBRE") return Answer(call, XL_Sheet_Name(value));
  return call.ReturnShort(kUnknownProperty);
}

StatementResult Builtin_XL_SETEAR_RANGO(Statement& call) {
  // Read one by one into locals, since C++ does not fix the order in which the arguments of a call
  // are evaluated.
  const int row = call.Short();
  const int column = call.Short();
  const int secondRow = call.Short();
  const int secondColumn = call.Short();
  return call.ReturnWord(static_cast<unsigned>(XL_Set_Range(row, column, secondRow, secondColumn)));
}

}  // namespace

void Install_Spreadsheet_Export() {
  using Code = BuiltinFunctionCode;
  Register_Builtins({
      {Code::XlInicio, "XL_INICIO", Builtin_XL_INICIO},
      {Code::XlFin, "XL_FIN", Builtin_XL_FIN},
      {Code::XlCelda, "XL_CELDA", Builtin_XL_CELDA},
      {Code::XlFormula, "XL_FORMULA", Builtin_XL_FORMULA},
      {Code::XlCaracterCelda, "XL_CARACTER_CELDA", Builtin_XL_CARACTER<XL_CMD_CELL_FORMAT>},
      {Code::XlCaracterColumna, "XL_CARACTER_COLUMNA", Builtin_XL_CARACTER<XL_CMD_COLUMN_FORMAT>},
      {Code::XlCaracterFila, "XL_CARACTER_FILA", Builtin_XL_CARACTER<XL_CMD_ROW_FORMAT>},
      {Code::XlPropiedadesHoja, "XL_PROPIEDADES_HOJA", Builtin_XL_PROPIEDADES_HOJA},
      {Code::XlSetearRango, "XL_SETEAR_RANGO", Builtin_XL_SETEAR_RANGO},
  });
  Report_Hooks().releaseExportMaps = XL_Release_Maps;
  // Not sooner: a closing phase may export, or end an export.
  On_Shutdown(ShutdownStep::AfterClosingPhases, XL_Wait_Maps);
}

}  // namespace kiv
