#include "qz/builtins/shortcuts/shortcuts.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/record_files.h"
#include "qz/interpreter/result_columns.h"

namespace kiv {
namespace {

int List_Into(const ResultColumns& columns, std::string_view folder) {
  if (columns.Count() < ResultColumns::kMaxColumns) return -Number_Of(WinError::InvalidParameter);
  int listed = 0;
  for (const auto& [name, link] : Shortcut_Query(folder)) {
    const RuntimeError error =
        columns.AppendRow({name, link.target, link.arguments, link.directory, link.description});
    if (Failed(error)) return -Number_Of(WinError::WriteFault);
    ++listed;
  }
  return listed;
}

StatementResult Builtin_CONSULTAR_ATAJOS(Statement& call) {
  const std::string folder = call.Text();
  ResultColumns columns;
  columns.Read(call);
  columns.ReadAll(call);
  while (call.HasOperand()) call.Place();
  Trace_Details({LogItem::Bracketed(folder)});
  return call.ReturnShort(List_Into(columns, folder));
}

StatementResult Builtin_PONER_ATAJO(Statement& call) {
  const std::string folder = call.Text();
  const std::string name = call.Text();
  Shortcut link;
  link.target = call.Text();
  link.arguments = call.Text();
  link.directory = call.Text();
  link.description = call.Text();
  link.icon = call.TextOr("");
  const int iconIndex = call.ShortOr(0);  // an image file holds only one
  Trace_Details({LogItem::Bracketed(folder), LogItem::Bracketed(name),
                 LogItem::Bracketed(link.target), LogItem::Bracketed(link.arguments),
                 LogItem::Bracketed(link.directory), LogItem::Bracketed(link.description),
                 LogItem::Bracketed(link.icon), LogItem::Integer(iconIndex)});
  return call.ReturnShort(Number_Of(Shortcut_Create(folder, name, std::move(link))));
}

template <WinError (*Operation)(std::string_view, std::string_view)>
StatementResult Act_On_Shortcut(Statement& call) {
  const std::string folder = call.Text();
  const std::string name = call.Text();
  Trace_Details({LogItem::Bracketed(folder), LogItem::Bracketed(name)});
  return call.ReturnShort(Number_Of(Operation(folder, name)));
}

StatementResult Builtin_EJECUTAR_ATAJO(Statement& call) {
  Commit_Before_Waiting();
  return Act_On_Shortcut<Shortcut_Run>(call);
}

}  // namespace

void Install_Shortcut_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {ConsultarAtajos, "CONSULTAR_ATAJOS", Builtin_CONSULTAR_ATAJOS},
      {PonerAtajo, "PONER_ATAJO", Builtin_PONER_ATAJO},
      {EliminarAtajo, "ELIMINAR_ATAJO", Act_On_Shortcut<Shortcut_Delete>},
      {EjecutarAtajo, "EJECUTAR_ATAJO", Builtin_EJECUTAR_ATAJO},
  });
}

}  // namespace kiv
