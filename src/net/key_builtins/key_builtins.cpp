/*
 * Provides two built-in functions, one that opens a key file and one that returns the information
 * on a key by its index. Each read takes the next operand of the call, so the order of the reads
 * must stay.
 */
#include "net/key_builtins/key_builtins.h"

#include "net/security/key_file_store.h"
#include "qz/base/text_fields.h"
#include "qz/interpreter/builtin_call.h"

namespace kiv {
namespace {

StatementResult Builtin_ENCRIPTAMIENTO(Statement& call) {
  const std::string passphrase = call.Text();
  const std::string file = call.Text();
  const std::string keyId = Pad_With(call.Text(), '\0', sizeof(uint32_t));
  // Stays unset when the operand is missing, which differs from an empty text.
  std::optional<std::string> newPassphrase;
  if (call.HasOperand()) newPassphrase = call.Text();
  // The new passphrase appears only as a mask, and the first one is left out of this trace.
  Trace_Details({LogItem::Bracketed(file), LogItem::Raw(keyId),
                 LogItem::Raw(newPassphrase ? kSecretMask : "")});
  const KeyFileStatus status = OpenKeyFile(file, ByteReader(keyId).U32(), passphrase, newPassphrase);
  return call.ReturnShort(static_cast<int>(status));
}

StatementResult Builtin_VER_CLAVE(Statement& call) {
  const auto index = static_cast<uint16_t>(call.Short());
  Trace_Details({LogItem::Integer(index)});
  return call.Return(Bytes_As_They_Are(GetKeyInfo(index)));
}

}  // namespace

void Install_Key_File_Builtins() {
  Register_Builtins({
      {BuiltinFunctionCode::Encriptamiento, "ENCRIPTAMIENTO", Builtin_ENCRIPTAMIENTO},
      {BuiltinFunctionCode::VerClave, "VER_CLAVE", Builtin_VER_CLAVE},
  });
}

}  // namespace kiv
