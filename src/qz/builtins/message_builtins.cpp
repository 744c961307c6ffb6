// Functions on messages that need no network, and those that are kept only for old programs.
#include "qz/builtins/builtins.h"
#include "qz/builtins/view_access.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/message_fields/message_breakdown.h"

namespace kiv {
namespace {

StatementResult Builtin_DESGLOSAR_CAMPOS(Statement& call) {
  const bool ofRecord = call.Short() != 0;
  const int number = call.Short();
  const Value data = call.Bytes();
  const int width = call.Short();
  const Operand name = call.Field();

  BreakdownTarget target{
      .file = name.reference.file, .view = name.reference.space, .name = Placed_Field(name)};
  target.value = Read_Field_Of(call, name.reference);
  if (call.HasOperand()) target.typeClass = Read_Field_Of(call, name.reference);
  if (width > 0) target.typeClassWidth = width;

  const auto written =
      static_cast<int16_t>(Mens_To_Memory_File(ofRecord, number, data.bytes, target));
  Trace_Details({LogItem::Bracketed("COD. MSG= "), LogItem::Integer(number),
                 LogItem::Bracketed("RESULTADO= "), LogItem::Integer(written)});
  call.Skip(sizeof kEndOfOperands);
  return call.StoreShort(written);
}

StatementResult Builtin_TEXTO_ULTIMO_ERROR(Statement& call) {
  return call.ReturnText(Take_Message_Line());
}

// There is no bridge to receive from.
StatementResult Builtin_Bridge(Statement& call) {
  const std::string first = call.Text();
  const std::string second = call.Text();
  Trace_Details({LogItem::Bracketed(first), LogItem::Bracketed(second)});
  return call.ReturnShort(0);
}

}  // namespace

void Install_Message_Text_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {DesglosarCampos, "DESGLOSAR_CAMPOS", Builtin_DESGLOSAR_CAMPOS},
      {TextoUltimoError, "TEXTO_ULTIMO_ERROR", Builtin_TEXTO_ULTIMO_ERROR},
      {RecibirBridge, "RECIBIR_BRIDGE", Builtin_Bridge},
      {CancelarRecibirBridge, "CANCELAR_RECIBIR_BRIDGE", Builtin_Bridge},
  });
}

}  // namespace kiv
