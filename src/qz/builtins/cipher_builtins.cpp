// Passwords, ciphers, digests, checksums and unique keys. No secret reaches the trace.
#include <algorithm>

#include "db/file_layer.h"
#include "qz/base/crc32.h"
#include "qz/base/crypto/digest.h"
#include "qz/base/crypto/idea.h"
#include "qz/base/text.h"
#include "qz/builtins/builtins.h"
#include "qz/builtins/unique_keys.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/fields/password.h"

namespace kiv {
namespace {

// --- Passwords and ciphers

StatementResult Builtin_CLAVE_VALIDA(Statement& call) {
  const std::string password = call.Text();
  PasswordRules rules;
  rules.minLength = call.Short();
  rules.maxRepeats = call.Short();
  rules.maxSequence = call.Short();
  rules.minDigits = call.Short();
  rules.minLetters = call.Short();
  // The last three limits may be missing from the call, and are then 0.
  rules.minUpperCase = call.ShortOr(0);
  rules.minLowerCase = call.ShortOr(0);
  rules.minOthers = call.ShortOr(0);

  const unsigned result = Error_Number(Password_Policy_Check(password, rules));
  Trace_Details({LogItem::Bracketed("Cadena Entrada= "), LogItem::Raw(kSecretMask),
                 LogItem::Bracketed("min_len= "), LogItem::Integer(rules.minLength),
                 LogItem::Bracketed("max_repet= "), LogItem::Integer(rules.maxRepeats),
                 LogItem::Bracketed("max_const= "), LogItem::Integer(rules.maxSequence),
                 LogItem::Bracketed("min_num= "), LogItem::Integer(rules.minDigits),
                 LogItem::Bracketed("min_alf= "), LogItem::Integer(rules.minLetters),
                 LogItem::Bracketed("result= "), LogItem::Integer(result)});
  // The end marker is passed by hand before the result is stored with StoreWord.
  call.Skip(sizeof kEndOfOperands);
  return call.StoreWord(result);
}

StatementResult Builtin_ENCRIPTADO(Statement& call) {
  const Value password = call.Item();
  // A negative length counts as 0, since the conversion to size_t would make it huge.
  const size_t length = std::max<int>(call.Short(), 0);
  Trace_Details({LogItem::Raw(kSecretMask)});
  // The cipher works on this copy, so the operand keeps its own text.
  std::string text(password.Text());
  const bool enciphered = !Failed(Check_And_Encipher_Password(text, length, std::nullopt));
  // The result has exactly the length asked for, whether or not the text was enciphered: a longer
  // one is cut, a shorter one filled with zero bytes.
  text.resize(length);
  // A text too short for the cipher stays as it is, which stored values rely on. Any other is
  // stored as a password field stores it, with the blanks and zero bytes that it may have.
  return Return_Secret(call,
                       enciphered ? Bytes_As_They_Are(text) : Text_Value(text, password.desc.type));
}

StatementResult Builtin_ENCRIPTADO_IDEA(Statement& call) {
  // Any number but 0 enciphers, and 0 deciphers.
  const bool enciphers = call.Short() != 0;
  const Value passphrase = call.Bytes();
  const InOut source(call, Allow::LiteralsAndArrays);
  const InOut target(call, Allow::LiteralsAndArrays);
  // The source may not be a literal either, although it is only read.
  if (source.IsLiteral() || target.IsLiteral())
    return Raise_Runtime_Error(RuntimeError::ReferenceExpected);
  std::string bytes = source.Get().bytes;
  const std::string& former = target.Get().bytes;
  // The target's length decides how much is ciphered, so it must be able to hold the whole source.
  // This is checked before anything is written.
  if (former.size() < bytes.size()) return Raise_Runtime_Error(RuntimeError::CipherTargetTooShort);

  // What the target holds after its last whole block stays.
  bytes.resize(former.size() - former.size() % kIdeaKeySize);
  // If kIdeaKeySize is 16, a source of 10 bytes and a target of 20 work like this: the copy grows
  // to 16 bytes with zero bytes, is ciphered in place, and then gets the target's last 4 bytes
  // back.
  PassphraseCipher(enciphers, passphrase.bytes, bytes);
  bytes += former.substr(bytes.size());
  Trace_Details({LogItem::Raw(kSecretMask), LogItem::Bracketed(" = "), LogItem::Raw(kSecretMask)});
  // The target is written only here, after all the work on the copy, so the source and the target
  // may be the same field.
  const StatementResult stored = target.Store(Bytes_As_They_Are(bytes));
  return Stops(stored) ? stored : call.ReturnShort(0);
}

StatementResult Builtin_ENCRIPTADO_SHA1(Statement& call) {
  const std::string text = call.Text();
  const InOut target(call);
  if (target.IsLiteral()) return Raise_Runtime_Error(RuntimeError::ReferenceExpected);
  Trace_Details({LogItem::Raw(kSecretMask), LogItem::Bracketed(" = "), LogItem::Raw(kSecretMask)});
  const Evaluated<std::string> digest = Text_Digest(text);
  // A digest that fails gives its error number as the result, and the target keeps what it had.
  if (!digest) return call.ReturnShort(Error_Number(digest.error));
  // Each byte of the digest becomes two hexadecimal digits, so the target needs room for twice the
  // digest's length.
  const StatementResult stored = target.StoreText(Upper_Copy(Hex_Encode(digest.value)));
  return Stops(stored) ? stored : call.ReturnShort(0);
}

// --- Checksums

StatementResult Builtin_CHECKSUM(Statement& call) {
  const Value value = call.Any();
  // The second operand is the checksum to go on from. A program can cover several values by
  // passing each result to the next call.
  const uint32_t crc = Crc32_Update(value.bytes, call.Unsigned());
  Trace_Details({LogItem::Raw(value.bytes), LogItem::Integer(std::ssize(value.bytes)),
                 LogItem::Bracketed(" CRC = "), LogItem::Integer(crc)});
  call.Skip(sizeof kEndOfOperands);
  return call.StoreUnsigned(crc);
}

// Holds a file open for as long as it lives.
class OpenView {
 public:
  static constexpr ViewNumber kView = 1;

  explicit OpenView(FileNumber file) : file_(file) { Require(Open_File_View(file, kView).error); }
  // Closing in the destructor ends the view however the scope is left, an early return included.
  ~OpenView() { Close_View_Or_Group(file_, kView); }
  // A copy would close the same view a second time.
  OpenView(const OpenView&) = delete;
  OpenView& operator=(const OpenView&) = delete;

 private:
  FileNumber file_;
};

// Passes the operands, which are evaluated for the current record.
uint32_t Add_Fields(Statement& fields, uint32_t crc) {
  while (fields.HasOperand()) crc = Crc32_Update(fields.Any().bytes, crc);
  return crc;
}

// Leaves the call at its end marker.
uint32_t File_Checksum(FileNumber file, Statement& call) {
  constexpr ViewNumber kView = OpenView::kView;
  const OpenView open(file);
  // The checksum of no bytes is the start, and also the answer for a file without records.
  uint32_t crc = Crc32_Bytes("");
  RuntimeError read = Read_First(file, kView);
  for (; !Failed(read); read = Read_Next(file, kView)) {
    // Each record gets a fresh copy of the call, so the field operands are evaluated again from
    // the first one.
    Statement fields = call;
    // Without field operands the whole record counts.
    crc = fields.HasOperand() ? Add_Fields(fields, crc)
                              : Crc32_Update(Get_View(file, kView)->Bytes(), crc);
  }
  // Running out of records is the normal end of the loop, and so is finding none at all. Any other
  // failure is an error.
  if (read != RuntimeError::EndOfFile && read != RuntimeError::RecordNotFound) Require(read);
  // The result is dropped on purpose. The loop moved only copies, so this pass takes the call
  // itself past the operands, even when the file had no records.
  Add_Fields(call, crc);
  return crc;
}

StatementResult Builtin_CHECKSUM_ARCHIVO(Statement& call) {
  const FileNumber file = call.File();
  Trace_Details({LogItem::Integer(file)});
  const uint32_t crc = File_Checksum(file, call);
  return call.ReturnUnsigned(crc);
}

// --- Keys

StatementResult Builtin_CLAVE_UNICA(Statement& call) {
  const int length = call.ShortOr(0);
  Trace_Details({LogItem::Integer(length)});
  // A length of 0, or none, asks for a unique key. Any other length asks for a random one.
  if (length == 0) return call.ReturnText(Unique_Key());
  // Lengths from 1 to one less than Line_Length are served. The rest give an empty text instead of
  // an error.
  const bool fits = length > 0 && static_cast<size_t>(length) < Line_Length();
  return Return_Secret(call, Text_Value(fits ? Random_Key(length) : ""));
}

StatementResult Builtin_INICIO_CLAVE_UNICA(Statement& call) {
  const std::string text = call.Display();
  // The seed is only traced here. The program gets 1 when the keys restart and 0 when they go on.
  const uint32_t seed = Unique_Key_Seed(text);
  const bool restarts = Unique_Keys_Restart();
  Trace_Details({LogItem::Bracketed(text), LogItem::Bracketed(" = "), LogItem::Integer(seed),
                 LogItem::Bracketed(restarts ? "inicio" : "continua")});
  call.Skip(sizeof kEndOfOperands);
  return call.StoreWord(restarts ? 1 : 0);
}

StatementResult Builtin_CLAVE_OBSCURECIDA(Statement& call) {
  const std::string text = call.Display();
  Trace_Details({LogItem::Bracketed(text)});
  return call.ReturnText(Obscure_Key(text));
}

}  // namespace

void Install_Cipher_Builtins() {
  using enum BuiltinFunctionCode;
  // The functions above are local to this namespace, so a program reaches them only through this
  // table.
  Register_Builtins({
      {ClaveValida, "CLAVE_VALIDA", Builtin_CLAVE_VALIDA},
      {Encriptado, "ENCRIPTADO", Builtin_ENCRIPTADO},
      {EncriptadoIdea, "ENCRIPTADO_IDEA", Builtin_ENCRIPTADO_IDEA},
      {EncriptadoSha1, "ENCRIPTADO_SHA1", Builtin_ENCRIPTADO_SHA1},
      {Checksum, "CHECKSUM", Builtin_CHECKSUM},
      {ChecksumArchivo, "CHECKSUM_ARCHIVO", Builtin_CHECKSUM_ARCHIVO},
      {ClaveUnica, "CLAVE_UNICA", Builtin_CLAVE_UNICA},
      {InicioClaveUnica, "INICIO_CLAVE_UNICA", Builtin_INICIO_CLAVE_UNICA},
      {ClaveObscurecida, "CLAVE_OBSCURECIDA", Builtin_CLAVE_OBSCURECIDA},
  });
}

}  // namespace kiv
