// Files and directories by path, and lines of text files.
#include "db/isam/commit.h"
#include "qz/base/directories.h"
#include "qz/base/file_operations.h"
#include "qz/base/line_files.h"
#include "qz/base/text_compare.h"
#include "qz/builtins/builtins.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/result_columns.h"

namespace kiv {
namespace {

constexpr size_t kListingColumns = 4;

// The path may be that of a keyed file, which must be whole on the disk.
std::string Read_Path(Statement& call) {
  std::string path = call.Text();
  Trace_Details({LogItem::Bracketed(path)});
  Commit_Keyed_Files();
  return path;
}

bool Read_Recursion(Statement& call) {
  const std::string word = call.TextOr("ARCHIVOS");
  if (Equal_No_Case(word, "RECURSIVO")) return true;
  if (!Equal_No_Case(word, "ARCHIVOS")) Require(RuntimeError::UnknownOption);
  return false;
}

ListingKind Read_Listing_Kind(Statement& call) {
  const std::string word = call.TextOr("ARCHIVOS");
  Trace_Details({LogItem::Bracketed(word)});
  if (Equal_No_Case(word, "DIRECTORIOS")) return ListingKind::Directories;
  if (Equal_No_Case(word, "ARCHIVOS_Y_DIRECTORIOS")) return ListingKind::Both;
  if (!Equal_No_Case(word, "ARCHIVOS")) Require(RuntimeError::UnknownOption);
  return ListingKind::Files;
}

// Unlike its neighbours, it gives 0 for a failure.
StatementResult Builtin_SISTEMA_DIRECTORIO(Statement& call) {
  return call.ReturnShort(Change_Dir(Read_Path(call)));
}

StatementResult Builtin_SISTEMA_DIR_ACTUAL(Statement& call) {
  return call.ReturnText(Get_Current_Dir());
}

StatementResult Builtin_CREAR_DIRECTORIO(Statement& call) {
  return call.ReturnShort(Number_Of(Create_Directory(Read_Path(call))));
}

StatementResult Builtin_EXISTE_ARCHIVO(Statement& call) {
  return call.ReturnShort(Test_Path_Kind(Read_Path(call), false));
}

StatementResult Builtin_EXISTE_DIRECTORIO(Statement& call) {
  return call.ReturnShort(Test_Path_Kind(Read_Path(call), true));
}

template <FileOperation mode>
StatementResult Builtin_Tree_Operation(Statement& call) {
  const std::string source = Read_Path(call);
  const std::string target = Read_Path(call);
  const bool recursive = Read_Recursion(call);
  return call.ReturnShort(
      Tree_Copy(source, target, {.mode = mode, .clear = true, .recursive = recursive}));
}

StatementResult Builtin_SISTEMA_BORRAR(Statement& call) {
  const std::string path = Read_Path(call);
  const bool recursive = Read_Recursion(call);
  return call.ReturnShort(Delete_Files(path, true, recursive));
}

StatementResult Builtin_ESPACIO_DISCO(Statement& call) {
  const std::string drive = call.TextOr("");
  Trace_Details({LogItem::Bracketed(drive)});
  return call.ReturnUnsigned(
      Disk_Free_MiB(drive, [] { Raise_Runtime_Error(RuntimeError::DiskSpaceLow); }));
}

StatementResult Builtin_SISTEMA_LISTA_DIRECTORIO(Statement& call) {
  const std::string pattern = Read_Path(call);
  ResultColumns columns;
  do {
    columns.Read(call);
  } while (call.HasOperand() && columns.Count() < kListingColumns);
  const ListingKind kind = Read_Listing_Kind(call);
  if (call.HasOperand()) columns.Read(call);

  return call.ReturnShort(List_Directory_To_Records(
      pattern, kind, columns.Count(), [&](std::span<const std::string> row) {
        const std::string attributes = row.size() > kListingColumns ? row.back() : "";
        return !Failed(columns.AppendRow({row[0], row[1], row[2], row[3], attributes}));
      }));
}

StatementResult Builtin_LEER_ARCHIVO(Statement& call) {
  const Value name = call.Item();
  const int mode = call.HasOperand() ? Eval_Operand_I16(call).value : 0;
  const int32_t start = call.LongOr(0);
  Trace_Details({LogItem::Bracketed(name.Text())});
  Commit_Keyed_Files();
  std::string line;
  Read_Line_From_File(name.Text(), line, Line_Length(), mode, start);
  return call.Return(Text_Like(line, name.desc));
}

StatementResult Builtin_ESCRIBIR_ARCHIVO(Statement& call) {
  const std::string name = Read_Path(call);
  const std::string line = call.Text();
  const int32_t position = call.LongOr(0);
  return call.ReturnShort(Number_Of(Write_Line_To_File(name, line, position)));
}

}  // namespace

void Install_File_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {SistemaDirectorio, "SISTEMA_DIRECTORIO", Builtin_SISTEMA_DIRECTORIO},
      {SistemaDirActual, "SISTEMA_DIR_ACTUAL", Builtin_SISTEMA_DIR_ACTUAL},
      {CrearDirectorio, "CREAR_DIRECTORIO", Builtin_CREAR_DIRECTORIO},
      {ExisteArchivo, "EXISTE_ARCHIVO", Builtin_EXISTE_ARCHIVO},
      {ExisteDirectorio, "EXISTE_DIRECTORIO", Builtin_EXISTE_DIRECTORIO},
      {SistemaRenombrar, "SISTEMA_RENOMBRAR", Builtin_Tree_Operation<FileOperation::Rename>},
      {SistemaCopiar, "SISTEMA_COPIAR", Builtin_Tree_Operation<FileOperation::Copy>},
      {SistemaMover, "SISTEMA_MOVER", Builtin_Tree_Operation<FileOperation::Move>},
      {SistemaBorrar, "SISTEMA_BORRAR", Builtin_SISTEMA_BORRAR},
      {EspacioDisco, "ESPACIO_DISCO", Builtin_ESPACIO_DISCO},
      {SistemaListaDirectorio, "SISTEMA_LISTA_DIRECTORIO", Builtin_SISTEMA_LISTA_DIRECTORIO},
      {LeerArchivo, "LEER_ARCHIVO", Builtin_LEER_ARCHIVO},
      {EscribirArchivo, "ESCRIBIR_ARCHIVO", Builtin_ESCRIBIR_ARCHIVO},
  });
}

}  // namespace kiv
