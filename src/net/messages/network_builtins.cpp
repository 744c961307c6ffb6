// The built-in functions that only ask the network.
#include "net/messages/dispatcher.h"
#include "net/messages/statements.h"
#include "net/security/key_file_store.h"
#include "qz/interpreter/statement_table.h"

namespace kiv {
namespace {

StatementResult Return_Bytes(Statement& call, std::string_view bytes) {
  ValueView value = Text_Value(bytes);
  value.kind = OperandKind::Array;
  return call.Return(value);
}

StatementResult Builtin_CODIGO_EQUIPO(Statement& call) {
  const NodeCode code = call.CodeFlag() ? Mens_Sender_Code() : Mens_Last_Sender(call.CodeWord());
  return call.ReturnText(Node_Code_Text(code));
}

StatementResult Builtin_QNET_ERROR(Statement& call) { return call.ReturnShort(Last_Net_Error()); }

// The first four bytes name the node.
StatementResult Builtin_DATOS_TCP(Statement& call) {
  return call.ReturnText(Node_Connection_Data(Node_Code_From_Text(call.Text())));
}

StatementResult Builtin_RECUPERAR_MARCA(Statement& call) {
  const char mark = NET_Op_Mark(call.ShortOr(0));
  return call.ReturnText({&mark, 1});
}

StatementResult Builtin_CONTENIDO_MENSAJE(Statement& call) {
  const std::string_view body = Mens_Received_Body();
  return Return_Bytes(call, body.empty() ? std::string_view("\0", 1) : body);
}

// Neither passphrase is traced.
StatementResult Builtin_ENCRIPTAMIENTO(Statement& call) {
  const std::string passphrase = call.Text();
  const std::string file = call.Text();
  const uint32_t keyId = Node_Code_From_Text(call.Text());
  std::optional<std::string> newPassphrase;
  if (call.HasOperand()) newPassphrase = call.Text();
  return call.ReturnShort(static_cast<int>(OpenKeyFile(file, keyId, passphrase, newPassphrase)));
}

StatementResult Builtin_VER_CLAVE(Statement& call) {
  return Return_Bytes(call, GetKeyInfo(static_cast<uint16_t>(call.Short())));
}

}  // namespace

void Install_Network_Builtins() {
  Register_Builtins({
      {BuiltinFunctionCode::CodigoEquipo, "CODIGO_EQUIPO", Builtin_CODIGO_EQUIPO},
      {BuiltinFunctionCode::QnetError, "QNET_ERROR", Builtin_QNET_ERROR},
      {BuiltinFunctionCode::DatosTcp, "DATOS_TCP", Builtin_DATOS_TCP},
      {BuiltinFunctionCode::RecuperarMarca, "RECUPERAR_MARCA", Builtin_RECUPERAR_MARCA},
      {BuiltinFunctionCode::ContenidoMensaje, "CONTENIDO_MENSAJE", Builtin_CONTENIDO_MENSAJE},
      {BuiltinFunctionCode::Encriptamiento, "ENCRIPTAMIENTO", Builtin_ENCRIPTAMIENTO},
      {BuiltinFunctionCode::VerClave, "VER_CLAVE", Builtin_VER_CLAVE},
  });
}

}  // namespace kiv
