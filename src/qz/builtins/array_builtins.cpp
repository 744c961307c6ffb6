// Filling and searching arrays, and turning texts into blocks of fixed-width lines and back.
#include <algorithm>

#include "qz/base/text.h"
#include "qz/base/text_fields.h"
#include "qz/builtins/builtins.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/compare.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

constexpr RuntimeError kOutsideItem = RuntimeError::SubscriptOutOfBounds;

// --- Arrays

StatementResult Builtin_ASIGN_ARRAY(Statement& call) {
  Value array = call.Array();
  const size_t length = array.desc.length;
  for (std::span<char> rest(array.bytes); call.HasOperand(); rest = rest.subspan(length)) {
    const Value value = call.Item();
    if (rest.size() < length) return Raise_Runtime_Error(kOutsideItem);
    const StatementResult converted =
        Raise_Runtime_Error(Convert_Value(rest.first(length), value.bytes, array.desc, value.desc));
    if (Stops(converted)) return converted;
  }
  Trace_Details({LogItem::Bracketed(" = "), LogItem::Raw(array.bytes)});
  call.Skip(sizeof kEndOfOperands);
  return call.Store(Bytes_As_They_Are(array.bytes));
}

StatementResult Builtin_NUMERO_ELEMENTO(Statement& call) {
  const Value array = call.Array();
  Value sought = call.Item();
  const int first = std::max<int>(call.ShortOr(1), 1);
  const size_t length = std::max<size_t>(array.desc.length, 1);
  const int last =
      std::min<int>(call.ShortOr(INT16_MAX), static_cast<int>(array.bytes.size() / length));
  Trace_Details({LogItem::Raw(sought.bytes), LogItem::Integer(first), LogItem::Integer(last)});

  if (array.desc.type >= sought.desc.type) {
    std::string converted(length, '\0');
    const StatementResult reported =
        Raise_Runtime_Error(Convert_Value(converted, sought.bytes, array.desc, sought.desc));
    if (Stops(reported)) return reported;
    const ItemDesc shape = Text_Like(converted, array.desc).desc;
    sought = {std::move(converted), shape};
  }
  for (int number = first; number <= last; ++number) {
    const auto element = std::string_view(array.bytes).substr((number - 1) * length, length);
    const Evaluated<int> order = Compare_Values(Text_Like(element, array.desc), sought.View());
    if (order && order.value == 0) return call.ReturnShort(number);
    if (const StatementResult reported = Raise_Runtime_Error(order.error); Stops(reported))
      return reported;
  }
  return call.ReturnShort(0);
}

// --- Blocks of lines

// Takes the next line off the text. One that is too long is broken between words, if it has any.
std::string_view Take_Wrapped_Line(std::string_view& text, size_t width) {
  std::string_view line = Copy_Until_In_Set(text, "\r\n");
  if (line.size() <= width) {
    text = Skip_Char(text.substr(line.size()), '\r');
    if (text.starts_with('\n')) text.remove_prefix(1);
    return line;
  }
  const bool cutsWord = line[width] != ' ' && line[width - 1] != ' ';
  const size_t blank = line.substr(0, width).rfind(' ');
  const bool wraps = cutsWord && blank != std::string_view::npos && blank > 0;
  text.remove_prefix(wraps ? blank + 1 : width);
  return line.substr(0, wraps ? blank : width);
}

struct Lines {
  std::string bytes;
  size_t count = 0;  // up to the last one that shows something
};

Lines Text_To_Block(std::string_view storage, size_t width) {
  Lines block;
  for (std::string_view text = Until_Nul(storage);
       !text.empty() && block.bytes.size() < storage.size();) {
    const std::string_view line = Take_Wrapped_Line(text, width);
    block.bytes += Pad_With(line, '\0', width);
    if (!Trim_Right(line).empty()) block.count = block.bytes.size() / width;
  }
  block.bytes.resize(block.count * width);
  return block;
}

Lines Block_To_Text(std::string_view storage, size_t width) {
  Lines text;
  size_t shownLength = 0;
  for (size_t index = 0; index * width < storage.size(); ++index) {
    const std::string_view line = Until_Nul(storage.substr(index * width, width));
    text.bytes.append(line).append("\r\n");
    if (line.empty()) continue;
    text.count = index + 1;
    shownLength = text.bytes.size();
  }
  text.bytes.resize(shownLength);
  return text;
}

StatementResult Reshape_Lines(Statement& call, Lines (*reshape)(std::string_view, size_t)) {
  // A computed value has no place to be written back to.
  if (call.Peek() == kInlineBlock) return kGoOn;
  const InOut block(call, Allow::LiteralsAndArrays);
  const int width = call.Short();
  if (width < 1) return Raise_Runtime_Error(kOutsideItem);
  const Lines lines = reshape(block.Get().bytes, width);
  Trace_Details({LogItem::Raw(lines.bytes), LogItem::Integer(width)});
  const StatementResult stored = block.Store(Bytes_As_They_Are(lines.bytes));
  return Stops(stored) ? stored : call.ReturnShort(static_cast<int>(lines.count));
}

StatementResult Builtin_QUITAR_NL(Statement& call) { return Reshape_Lines(call, Text_To_Block); }
StatementResult Builtin_PONER_NL(Statement& call) { return Reshape_Lines(call, Block_To_Text); }

}  // namespace

void Install_Array_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {AsignArray, "ASIGN_ARRAY", Builtin_ASIGN_ARRAY},
      {NumeroElemento, "NUMERO_ELEMENTO", Builtin_NUMERO_ELEMENTO},
      {QuitarNl, "QUITAR_NL", Builtin_QUITAR_NL},
      {PonerNl, "PONER_NL", Builtin_PONER_NL},
  });
}

}  // namespace kiv
