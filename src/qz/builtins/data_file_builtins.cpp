// Blocks, bytes and formatted records in data files that keep their position between calls.
#include <charconv>

#include "db/file_table.h"
#include "db/isam/commit.h"
#include "qz/base/named_files.h"
#include "qz/base/number_text.h"
#include "qz/base/text.h"
#include "qz/builtins/builtins.h"
#include "qz/builtins/data_operand.h"
#include "qz/builtins/view_access.h"
#include "qz/interpreter/message_fields/message_breakdown.h"
#include "qz/program/program.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

constexpr uint32_t kCountUpToNul = 0xFFFF'FFFF;
// In the type flags of the item that spans a message.
constexpr uint16_t kTypeWholeMessage = 0x8000;
constexpr int kFromEnd = 1;
constexpr size_t kMaxFormatArguments = 20;

// An operand's value together with where it came from.
struct DataSource {
  DataSource(Statement& call, Allow allow) {
    Require(Decode_Operand(call, allow, operand));
    bytes.resize(operand.length);
    Require(Fetch_Operand(operand, bytes));
  }

  std::string_view First(uint32_t count) const {
    if (count > bytes.size()) Require(RuntimeError::SubscriptOutOfBounds);
    return std::string_view(bytes).substr(0, count);
  }

  // Null unless it is a whole message.
  const MessageDef* Message() const {
    if ((operand.desc.typeFlags & kTypeWholeMessage) == 0) return nullptr;
    if (operand.reference.IsField() || operand.reference.space != kMessageSpace) return nullptr;
    for (size_t index = 0; index < Program_Header().messageCount; ++index) {
      const MessageDef* message = Get_Message_Def(index);
      if (message != nullptr && message->areaOffset == operand.offset && message->dataLength > 0)
        return message;
    }
    return nullptr;
  }

  // Empty unless it is a whole record.
  std::span<const ItemDesc> Fields() const {
    if (operand.kind != OperandKind::Record) return {};
    const RecordView* view = Get_View(operand.reference.file, operand.reference.space);
    return view != nullptr ? view->def.fields : std::span<const ItemDesc>();
  }

  Operand operand;
  std::string bytes;
};

std::string Read_File_Name(Statement& call) {
  std::string name = call.Text();
  Trace_Details({LogItem::Bracketed("NOMBRE ARCHIVO= "), LogItem::Bracketed(name)});
  Commit_Keyed_Files();
  return name;
}

// --- Writing

WritePosition Read_Write_Position(Statement& call) {
  const int code = call.ShortOr(0);
  return {code, static_cast<int32_t>(call.UnsignedOr(0))};
}

void Trace_Write_Position(WritePosition position) {
  Trace_Details({LogItem::Bracketed("code_position= "), LogItem::Integer(position.code),
                 LogItem::Bracketed("position= "), LogItem::Integer(position.offset)});
}

StatementResult Return_Written(Statement& call, bool written) {
  Trace_Details({LogItem::Bracketed("RESULTADO= "), LogItem::Integer(written)});
  call.Skip(sizeof kEndOfOperands);
  return call.StoreShort(written);
}

StatementResult Builtin_ESCRIBIR_DATOS(Statement& call) {
  const std::string name = Read_File_Name(call);
  const DataSource data(call, Allow::LiteralsAndArrays);
  const uint32_t count = call.Unsigned();
  const WritePosition position = Read_Write_Position(call);
  Trace_Details({LogItem::Bracketed("INFORMACION= "), LogItem::Raw(data.bytes),
                 LogItem::Bracketed("NUM BYTES= "), LogItem::Integer(count)});
  return Return_Written(call, Write_Data_Block(name, data.First(count), position));
}

StatementResult Builtin_ESCRIBIR_DATOS_DIRECTO(Statement& call) {
  const std::string name = Read_File_Name(call);
  const DataSource data(call, Allow::LiteralsAndArrays);
  const uint32_t count = call.Unsigned();
  const WritePosition position = Read_Write_Position(call);
  Trace_Details({LogItem::Bracketed("INFORMACION= "), LogItem::Raw(data.bytes),
                 LogItem::Bracketed("NUM BYTES ESCRITOS= "), LogItem::Integer(count)});
  Trace_Write_Position(position);

  if (const MessageDef* message = data.Message()) {
    const MessageCsv csv = Message_To_Csv(*message, data.bytes);
    return Return_Written(call,
                          Write_Data_Direct(name, csv.values, csv.names, std::nullopt, position));
  }
  if (count == kCountUpToNul) {
    return Return_Written(call, Write_Data_Direct(name, data.bytes, {}, std::nullopt, position));
  }
  return Return_Written(call, Write_Data_Direct(name, data.First(count), {}, count, position));
}

std::string Value_Of_Name(std::string_view name, const DataSource& record,
                          std::span<const std::string> arguments) {
  constexpr std::string_view kArgument = "arg";
  if (name.starts_with(kArgument) && Is_Digit_String(name.substr(kArgument.size()))) {
    size_t number = 0;
    std::from_chars(name.begin() + kArgument.size(), name.end(), number);
    return number >= 1 && number <= arguments.size() ? arguments[number - 1] : "#INVALID";
  }
  for (const ItemDesc& field : record.Fields()) {
    if (field.name != name) continue;
    const std::string_view bytes = Field_Bytes(record.bytes, field);
    return bytes.empty() ? "#ERROR" : Value_To_Text_Raw(bytes, field);
  }
  return "#NOTFOUND";
}

// "%name%" stands for a field or an argument, and "%%" for the sign itself.
std::string Expand_Format(std::string_view format, const DataSource& record,
                          std::span<const std::string> arguments) {
  std::string text;
  for (bool inName = false; !format.empty(); inName = !inName) {
    const std::string_view piece = Copy_Until_Char(format, '%');
    format.remove_prefix(std::min(piece.size() + 1, format.size()));
    if (!inName) {
      text += piece;
    } else {
      text += piece.empty() ? "%" : Value_Of_Name(piece, record, arguments);
    }
  }
  return text;
}

StatementResult Builtin_ESCRIBIR_DATOS_FORMATEADOS(Statement& call) {
  const std::string name = Read_File_Name(call);
  const DataSource record(call, Allow::Anything);
  const int code = call.Short();
  const WritePosition position{code, call.Long()};
  const std::string format = call.Text();
  std::vector<std::string> arguments;
  while (call.HasOperand()) arguments.push_back(call.Text());
  arguments.resize(std::min(arguments.size(), kMaxFormatArguments));

  const std::string text = Expand_Format(format, record, arguments);
  Trace_Details({LogItem::Bracketed("INFORMACION= "), LogItem::Raw(text)});
  Trace_Write_Position(position);
  return Return_Written(call, Write_Text_At(name, text, position));
}

// --- Reading

StatementResult Builtin_LEER_DATOS(Statement& call) {
  const std::string name = Read_File_Name(call);
  const InOut data(call, Allow::Anything);
  const InOut count(call);
  const bool fromEnd = call.ShortOr(0) == kFromEnd;
  const auto offset = static_cast<int32_t>(call.UnsignedOr(0));

  const DataRead read = Read_Data_Block(name, data.Get().bytes.size(), {offset, fromEnd});
  Trace_Details({LogItem::Bracketed("INFORMACION= "), LogItem::Raw(read.data),
                 LogItem::Bracketed("NUM BYTES LEIDOS= "), LogItem::Integer(std::ssize(read.data)),
                 LogItem::Bracketed("RESULTADO POSICION= "), LogItem::Integer(read.result)});
  if (const StatementResult stored = Store_Data(data, read.data); Stops(stored)) return stored;
  if (const StatementResult stored = count.StoreUnsigned(read.data.size()); Stops(stored))
    return stored;
  call.Skip(sizeof kEndOfOperands);
  return call.StoreUnsigned(read.result);
}

void Trace_Direct_Read(int code, ReadPosition position, const DataRead& read) {
  Trace_Details({LogItem::Bracketed("COD-POS= "), LogItem::Integer(code),
                 LogItem::Bracketed(position.offset ? "POSICION= " : "POS-CONTINUA= "),
                 LogItem::Integer(position.offset.value_or(0)), LogItem::Bracketed("INFORMACION= "),
                 LogItem::Raw(read.data), LogItem::Bracketed("RESULTADO POSICION= "),
                 LogItem::Integer(read.result), LogItem::Bracketed("COD. ERROR= "),
                 LogItem::Integer(static_cast<int>(read.status))});
}

// Support staff look for these, so they are written even while tracing is off.
void Log_Empty_Line(std::string_view name, int code, ReadPosition position, const DataRead& read) {
  const ForcedLogSection forced;
  Trace(LogDetailFlags::Statements, "ERROR en LEER_DATOS_DIRECTO.");
  Trace_Details({LogItem::Bracketed("NOMBRE ARCHIVO= "), LogItem::Bracketed(name),
                 LogItem::Bracketed("NUM BYTES A LEER ORI= "), LogItem::Integer(0),
                 LogItem::Bracketed("NUM BYTES A LEER MOD= "), LogItem::Integer(0)});
  Trace_Direct_Read(code, position, read);
}

StatementResult Builtin_LEER_DATOS_DIRECTO(Statement& call) {
  const std::string name = Read_File_Name(call);
  const InOut data(call, Allow::Anything);
  const uint32_t count = call.Unsigned();
  const int code = call.ShortOr(0);
  ReadPosition position{.fromEnd = code == kFromEnd};
  if (call.HasOperand()) position.offset = static_cast<int32_t>(call.Unsigned());

  const DataRead read = Read_Data_Direct(name, count, data.Get().bytes.size(), position);
  Trace_Details({LogItem::Bracketed("NUM BYTES A LEER= "), LogItem::Integer(count)});
  Trace_Direct_Read(code, position, read);
  if (count == 0 && read.status == ReadStatus::Done && read.data.empty()) {
    Log_Empty_Line(name, code, position, read);
  }
  if (const StatementResult stored = Store_Data(data, read.data); Stops(stored)) return stored;
  call.Skip(sizeof kEndOfOperands);
  return call.StoreUnsigned(read.result);
}

}  // namespace

void Install_Data_File_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {EscribirDatos, "ESCRIBIR_DATOS", Builtin_ESCRIBIR_DATOS},
      {EscribirDatosDirecto, "ESCRIBIR_DATOS_DIRECTO", Builtin_ESCRIBIR_DATOS_DIRECTO},
      {EscribirDatosFormateados, "ESCRIBIR_DATOS_FORMATEADOS", Builtin_ESCRIBIR_DATOS_FORMATEADOS},
      {LeerDatos, "LEER_DATOS", Builtin_LEER_DATOS},
      {LeerDatosDirecto, "LEER_DATOS_DIRECTO", Builtin_LEER_DATOS_DIRECTO},
  });
}

}  // namespace kiv
