// Cutting texts into fields and parts, and choosing the text of a language.
#include <algorithm>
#include <optional>

#include "qz/base/language.h"
#include "qz/base/text.h"
#include "qz/base/text_tokens.h"
#include "qz/builtins/builtins.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace {

// --- Fields and tokens

StatementResult Builtin_EXTRAER_VALOR_CAMPO(Statement& call) {
  // Cuts one field out of a text, stores the remainder back into the text and the field into the
  // target, and answers with the status of that last store.
  const InOut text(call);
  const std::string delimiters = call.Text();
  const InOut target(call);
  const bool wantsNumber = call.ShortOr(0) != 0;
  const int skip = call.ShortOr(0);
  std::string fallback = call.DisplayOr("");
  // A bad default is refused before anything is stored, so text and target are both unchanged.
  if (wantsNumber && !Is_Number_Text(fallback)) {
    return Raise_Runtime_Error(RuntimeError::DefaultNotANumber);
  }
  // A numeric request then has a number to fall back on even when no default was given.
  if (wantsNumber && fallback.empty()) fallback = "0";

  std::string_view rest = text.Text();
  std::string field = fallback;
  // Reads one field more than it skips: with skip 2 the loop runs for 0, 1 and 2, and the third
  // field remains. A negative skip reads nothing, so the field is the default and the text keeps
  // its whole content.
  for (int taken = 0; taken <= skip; ++taken) field = Read_Field(rest, delimiters);
  if (wantsNumber && !Is_Number_Text(field)) field = fallback;
  Trace_Details({LogItem::Bracketed("TEXTO= "), LogItem::Bracketed(text.Text()),
                 LogItem::Bracketed("DELIMITADORES= "), LogItem::Bracketed(delimiters),
                 LogItem::Bracketed("ES NUMERICO= "), LogItem::Integer(wantsNumber ? 1 : 0),
                 LogItem::Bracketed("SALTAR= "), LogItem::Integer(skip),
                 LogItem::Bracketed("OMISION= "), LogItem::Bracketed(fallback),
                 LogItem::Bracketed("VALOR CAMPO= "), LogItem::Bracketed(field),
                 LogItem::Bracketed("TEXTO MODIFICADO= "), LogItem::Bracketed(rest)});

  // A literal has no place to store into, so its remainder is only traced.
  if (!text.IsLiteral()) {
    // If this store stops the statement, the target is not written.
    if (const StatementResult stored = text.StoreText(rest); Stops(stored)) return stored;
  }
  const auto result = static_cast<unsigned>(target.StoreText(field));
  Trace_Details({LogItem::Bracketed("RESULTADO = "), LogItem::Integer(result)});
  // The marker after the optional operands must be passed before the result is stored.
  call.Skip(sizeof kEndOfOperands);
  return call.StoreWord(result);
}

StatementResult Builtin_SIGUIENTE_PARAMETRO(Statement& call) {
  const InOut text(call);
  // The error is raised but the function goes on: a literal still yields its first token, only
  // without being shortened.
  if (text.IsLiteral()) Raise_Runtime_Error(RuntimeError::UnknownItem);
  const std::string delimiters = call.DisplayOr(kDefaultSeparators);
  const std::string quotes = call.DisplayOr(kDefaultQuotes);
  Trace_Details({LogItem::Bracketed(text.Text())});

  std::string_view rest = text.Text();
  const std::optional<std::string> token = Read_Token(rest, delimiters, quotes);
  // When no token is left the text is not written back, and the answer is empty.
  if (token && !text.IsLiteral()) {
    if (const StatementResult stored = text.StoreText(rest); Stops(stored)) return stored;
  }
  return call.ReturnText(token.value_or(""));
}

// --- Parts of a text

// Positions count from 1; one outside the text stands for its nearer end.
size_t Offset_Of(int position, std::string_view text) {
  // In "abc" the positions -2, 0 and 1 all give offset 0, and 10 gives 3, the end. Raising the
  // position to 1 first keeps a negative number from turning into a huge size_t.
  return std::min<size_t>(std::max(position, 1) - 1, text.size());
}

StatementResult Builtin_POSICION(Statement& call) {
  const std::string text = call.Text();
  const std::string sought = call.Text();
  const int start = call.ShortOr(1);
  Trace_Details({LogItem::Bracketed(text), LogItem::Bracketed(sought), LogItem::Integer(start)});
  // An empty text would be found at once by find, so it is answered as not found. Seeking "an" in
  // "banana" from position 3 starts at offset 2, finds offset 3 and answers 4; 0 means not found.
  const size_t found =
      sought.empty() ? std::string::npos : text.find(sought, Offset_Of(start, text));
  return call.ReturnShort(found == std::string::npos ? 0 : static_cast<int>(found) + 1);
}

StatementResult Builtin_SUBCADENA(Statement& call) {
  const Value value = call.Bytes();
  const int start = std::min<int>(call.Short(), static_cast<int>(Line_Length()));
  // A negative length must become 0 here, because substr would take it as a huge count and return
  // all the rest.
  const int length = std::max<int>(call.Short(), 0);
  Trace_Details({LogItem::Raw(value.bytes), LogItem::Integer(start), LogItem::Integer(length)});
  const std::string_view bytes = value.bytes;
  // Position 2 and length 3 in "abcde" give "bcd"; a length beyond the end is cut by substr. The
  // result keeps the type of the operand.
  return call.ReturnText(bytes.substr(Offset_Of(start, bytes), length), value.desc.type);
}

StatementResult Builtin_REEMPLAZAR(Statement& call) {
  const Value value = call.Item();
  const int start = call.Short();
  const int count = std::max<int>(call.Short(), 0);
  const std::string replacement = call.Text();
  Trace_Details({LogItem::Bracketed(value.Text()), LogItem::Integer(start), LogItem::Integer(count),
                 LogItem::Bracketed(replacement)});
  std::string text(value.Text());
  // The offset never passes the end, so replace cannot throw. In "abcd", start 2, count 2 and "X"
  // give "aXd". A count of 0 inserts, and a start beyond the end appends.
  text.replace(Offset_Of(start, text), count, replacement);
  return call.ReturnText(text, value.desc.type);
}

// --- Languages

// Only one entry is evaluated: the current language's, or else the last.
StatementResult Builtin_TEXTO_IDIOMA(Statement& call) {
  std::optional<Statement> chosen;
  for (int language = 0; call.HasOperand(); ++language) {
    call.CodeByte();
    // Each entry carries its code length in front, which lets it be stepped over without being
    // evaluated.
    const CodeCursor entry = call.Take(call.CodeWord());
    // Each entry up to the current language replaces the one before. With two entries and language
    // number 2, entries 0 and 1 are both taken in turn, and 1 stays. Without entries the answer is
    // empty.
    if (language <= static_cast<int>(Get_Language())) chosen.emplace(entry, call.Op());
  }
  return call.ReturnText(chosen ? chosen->Text() : "");
}

StatementResult Builtin_TEXTO_IDIOMA_CL(Statement& call) {
  const int wanted = call.Short();
  std::string chosen;
  for (int language = 1; call.HasOperand(); ++language) {
    // Unlike TEXTO_IDIOMA, each entry is evaluated, even after the wanted one, because reading it
    // is what moves on to the next.
    std::string text = call.Text();
    // Entries count from 1 here. A number without an entry leaves the result empty, with no
    // fallback to the last one.
    if (language == wanted) chosen = std::move(text);
  }
  Trace_Details({LogItem::Bracketed(" idioma = "), LogItem::Integer(wanted),
                 LogItem::Bracketed(" resultado = "), LogItem::Bracketed(chosen)});
  call.Skip(sizeof kEndOfOperands);
  return call.StoreText(chosen);
}

}  // namespace

void Install_Token_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {ExtraerValorCampo, "EXTRAER_VALOR_CAMPO", Builtin_EXTRAER_VALOR_CAMPO},
      {SiguienteParametro, "SIGUIENTE_PARAMETRO", Builtin_SIGUIENTE_PARAMETRO},
      {Posicion, "POSICION", Builtin_POSICION},
      {Subcadena, "SUBCADENA", Builtin_SUBCADENA},
      {Reemplazar, "REEMPLAZAR", Builtin_REEMPLAZAR},
      {TextoIdioma, "TEXTO_IDIOMA", Builtin_TEXTO_IDIOMA},
      {TextoIdiomaCl, "TEXTO_IDIOMA_CL", Builtin_TEXTO_IDIOMA_CL},
  });
}

}  // namespace kiv
