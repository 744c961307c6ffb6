// Building, measuring, converting and testing texts.
#include <algorithm>

#include "platform/code_page.h"
#include "qz/base/text.h"
#include "qz/base/text_fields.h"
#include "qz/builtins/builtins.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/evaluate.h"
#include "qz/values/conversion.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace {

// Reads the next operand and traces its text, so each call moves the statement on by one operand.
Value Read_Traced(Statement& call) {
  Value operand = call.Item();
  Trace_Details({LogItem::Bracketed(operand.Text())});
  return operand;
}

// The functions that rewrite their one operand and keep its type.
template <std::string (*rewrite)(std::string_view)>
StatementResult Builtin_Rewrite(Statement& call) {
  const Value operand = Read_Traced(call);
  // The operand's description goes along with the new text, so the result takes its type from the
  // operand and not from the rewriting function.
  return call.Return(Text_Like(rewrite(operand.Text()), operand.desc));
}

// Turns a yes-or-no check into a function of the language that answers 1 or 0.
template <bool (*passes)(std::string_view)>
StatementResult Builtin_Test(Statement& call) {
  const Value operand = Read_Traced(call);
  // A test never ends the procedure, even when its answer cannot be stored.
  call.ReturnShort(passes(operand.Text()) ? 1 : 0);
  return kGoOn;
}

std::string Left_Justified(std::string_view text) { return std::string(Trim_White(text)); }

StatementResult Builtin_JUSTIFICAR_DERECHA(Statement& call) {
  const Value operand = Read_Traced(call);
  // The width is the length in the operand's description, not that of the text it holds now.
  const std::string justified = Right_Justify(Trim_White(operand.Text()), operand.desc.length);
  return call.Return(Text_Like(justified, operand.desc));
}

// Only the low eight bits of the code survive the cast: 65 and 321 both give "A". Code 0 gives a
// text of one zero byte, not an empty one.
StatementResult Builtin_ASCII(Statement& call) {
  const int code = call.Short();
  Trace_Details({LogItem::Integer(code)});
  return call.ReturnText(std::string(1, static_cast<char>(code)));
}

StatementResult Builtin_CODIGO_ASCII(Statement& call) {
  const Value operand = Read_Traced(call);
  // The cast to an unsigned byte keeps codes above 127 positive: byte 0xE9 answers 233, not -23.
  // An operand without bytes answers 0.
  return call.ReturnWord(operand.bytes.empty() ? 0 : static_cast<uint8_t>(operand.bytes.front()));
}

// Measures the text form of the value, not the length in its description.
StatementResult Builtin_LONGITUD(Statement& call) {
  return call.ReturnShort(static_cast<int>(Read_Traced(call).Text().size()));
}

// A value without a text form gives an empty text. An integer that holds no number stores nothing
// and raises nothing: the program hears of it only by the status.
StatementResult Builtin_CADENA_DE_NUMERO(Statement& call) {
  const Value number = call.Item();
  const bool showsZero = call.ShortOr(0) != 0;
  Trace_Details({LogItem::Bracketed(Display_Text(number.View()))});
  std::string text;
  // The error becomes the status of the statement, and returning here leaves the target as it was.
  if (const RuntimeError error = Value_To_Text(number.bytes, number.desc, text); Failed(error)) {
    return static_cast<StatementResult>(error);
  }
  if (!text.empty() && Is_Sign_Char(text.front())) {
    // Closes the gap between sign and digits: in "-  5" the two blanks after the sign are erased,
    // which leaves "-5".
    text.erase(1, Copy_While_In_Set(std::string_view(text).substr(1), kBlanksAndTabs).size());
  }
  // With the option set, a number whose text is empty shows as "0"; a text that is not empty is
  // never replaced.
  return call.ReturnText(text.empty() && showsZero ? "0" : text);
}

// Storing does the conversion.
StatementResult Builtin_NUMERO_DE_CADENA(Statement& call) {
  return call.Return(Read_Traced(call).View());
}

// An operand that fails is reported and counts as empty.
StatementResult Builtin_CONCATENAR(Statement& call) {
  std::string joined;
  // The first operand is read without asking whether there is one, so the function needs at least
  // one.
  do {
    const Evaluated<std::string> text = Eval_Operand_Text(call);
    // Called for each operand, even one without an error. The loop goes on after an ordinary
    // error, and the failed operand adds whatever empty value it left.
    const StatementResult reported = Raise_Runtime_Error(text.error);
    // These leave no way to find the next operand.
    if (!call.Ok() || text.error == kInlineCodeStopped) return reported;
    Trace_Details({LogItem::Bracketed(text.value)});
    // The bound is the line length for the whole result, not for each operand.
    Append_Bounded(joined, text.value, Line_Length());
  } while (call.HasOperand());
  return call.ReturnText(joined);
}

StatementResult Builtin_CONCATENAR_FIJO(Statement& call) {
  std::string joined;
  do {
    const Value operand = Read_Traced(call);
    // Each text is padded to the length in its description before it is joined, so short values
    // keep the following ones in their columns.
    Append_Bounded(joined, Pad_Blanks(operand.Text(), operand.desc.length), Line_Length());
  } while (call.HasOperand());
  return call.ReturnText(joined);
}

StatementResult Builtin_REPETIR(Statement& call) {
  const std::string text = call.Text();
  const int count = call.Short();
  Trace_Details({LogItem::Bracketed(text), LogItem::Integer(count)});
  std::string repeated;
  // Stops as soon as the line is full, so a huge count does not build a huge text. With a line of
  // 10, "abc" is added four times to make 12 characters, and the cut below takes off the last two.
  // A count of zero or less gives an empty text.
  for (int i = 0; i < count && repeated.size() < Line_Length(); ++i) repeated += text;
  return call.ReturnText(Cut_To_Line(repeated));
}

StatementResult Builtin_COMPRIMIR(Statement& call) {
  return call.ReturnText(Squeeze_Blanks(Read_Traced(call).Text()));
}

StatementResult Builtin_COMILLAS(Statement& call) {
  // Takes the display form of the operand; quotes already inside it are kept as they are, not
  // doubled.
  const std::string text = call.Display();
  Trace_Details({LogItem::Bracketed(text)});
  return call.ReturnText('"' + text + '"');
}

// Reads no operand and stores no result; the statement simply goes on.
StatementResult Builtin_ESPACIO(Statement&) { return kGoOn; }

}  // namespace

// A new function that takes a string_view and returns a string, or a bool, can be registered
// through Builtin_Rewrite or Builtin_Test without a body of its own.
void Install_Text_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {Ascii, "ASCII", Builtin_ASCII},
      {CadenaDeNumero, "CADENA_DE_NUMERO", Builtin_CADENA_DE_NUMERO},
      {Concatenar, "CONCATENAR", Builtin_CONCATENAR},
      {JustificarDerecha, "JUSTIFICAR_DERECHA", Builtin_JUSTIFICAR_DERECHA},
      {JustificarIzquierda, "JUSTIFICAR_IZQUIERDA", Builtin_Rewrite<Left_Justified>},
      {Longitud, "LONGITUD", Builtin_LONGITUD},
      {Mayuscula, "MAYUSCULA", Builtin_Rewrite<Upper_Spanish>},
      {Minuscula, "MINUSCULA", Builtin_Rewrite<Lower_Copy>},
      {NombrePropio, "NOMBRE_PROPIO", Builtin_Rewrite<Capitalize_Words>},
      {NumeroDeCadena, "NUMERO_DE_CADENA", Builtin_NUMERO_DE_CADENA},
      {Repetir, "REPETIR", Builtin_REPETIR},
      {Comprimir, "COMPRIMIR", Builtin_COMPRIMIR},
      {CodigoAscii, "CODIGO_ASCII", Builtin_CODIGO_ASCII},
      {Espacio, "ESPACIO", Builtin_ESPACIO},
      {EsAlfabetico, "ES_ALFABETICO", Builtin_Test<Is_Word_Text>},
      {EsNumerico, "ES_NUMERICO", Builtin_Test<Is_Number_Text>},
      {ConcatenarFijo, "CONCATENAR_FIJO", Builtin_CONCATENAR_FIJO},
      {OemToAnsi, "OEM_TO_ANSI", Builtin_Rewrite<Oem_To_Ansi>},
      {AnsiToOem, "ANSI_TO_OEM", Builtin_Rewrite<Ansi_To_Oem>},
      {Comillas, "COMILLAS", Builtin_COMILLAS},
  });
}

}  // namespace kiv
