// Small questions about declared files, and the door to the SQL server.
#include "db/file_layer.h"
#include "db/isam/commit.h"
#include "db/memory/file_mem.h"
#include "db/sql/sql_base.h"
#include "platform/code_page.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"
#include "qz/builtins/builtins.h"
#include "qz/builtins/view_access.h"
#include "qz/interpreter/builtin_call.h"

namespace kiv {
namespace {

constexpr size_t kViewNumberOffset = 6;

// Null for a number that names none.
RecordFile* Read_File(Statement& call) {
  RecordFile* file = Get_File(call.File());
  if (file != nullptr) Trace_Details({LogItem::Bracketed(file->InternalName())});
  return file;
}

StatementResult Builtin_TIPO_REGISTRO(Statement& call) {
  const OperandRef view = Read_View_Reference(call);
  const OperandRef type = Read_View_Reference(call);
  const std::string record = Copy_Of_Record(view);
  return call.ReturnShort(ByteReader(record).Seek(kViewNumberOffset).U16() == type.space);
}

StatementResult Builtin_ESTA_ABIERTO(Statement& call) {
  if (call.Accept(kViewMarker)) {
    const OperandRef view = call.CodeReference();
    return call.ReturnShort(Open_Count(view.file, view.space));
  }
  RecordFile* file = Read_File(call);
  return call.ReturnShort(file != nullptr && file->IsOpen() &&
                          (!file->IsMemory() || file->GetStorage()->HasMemoryTable()));
}

StatementResult Builtin_POSICION_REGISTRO(Statement& call) {
  const OperandRef view = Read_View_Reference(call);
  const std::optional<uint32_t> place = Current_Or_Count(view.file, view.space, true);
  if (!place) Require(RuntimeError::ReadWriteFailed);
  return call.ReturnUnsigned(*place);
}

StatementResult Builtin_NUMERO_REGISTROS(Statement& call) {
  const std::shared_ptr<FileMem> table = Memory_Table(call.File());
  return call.ReturnLong(table ? static_cast<int32_t>(table->RecordCount()) : 0);
}

StatementResult Builtin_NOMBRE_FISICO(Statement& call) {
  const RecordFile* file = Read_File(call);
  const std::string name = file != nullptr ? Ansi_Lower(file->Name()) : "";
  const std::string base =
      Replace_Char_All(Ansi_Lower(Start_Configuration().baseDirectory), '/', '\\') + '\\';
  const size_t place = Replace_Char_All(name, '/', '\\').find(base);
  return call.ReturnText(place != name.npos ? name.substr(place + base.size()) : "");
}

StatementResult Builtin_SQL(Statement& call) {
  const std::string statement = call.Display();
  Trace_Details({LogItem::Bracketed("Sentencia:"), LogItem::Raw(statement)});
  Commit_Keyed_Files();
  return call.ReturnWord(Sql_Command(statement));
}

}  // namespace

void Install_Record_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {TipoRegistro, "TIPO_REGISTRO", Builtin_TIPO_REGISTRO},
      {EstaAbierto, "ESTA_ABIERTO", Builtin_ESTA_ABIERTO},
      {PosicionRegistro, "POSICION_REGISTRO", Builtin_POSICION_REGISTRO},
      {NumeroRegistros, "NUMERO_REGISTROS", Builtin_NUMERO_REGISTROS},
      {NombreFisico, "NOMBRE_FISICO", Builtin_NOMBRE_FISICO},
      {Sql, "SQL", Builtin_SQL},
  });
}

}  // namespace kiv
