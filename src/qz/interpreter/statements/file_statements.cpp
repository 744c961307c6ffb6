// The statements on declared files as a whole.
#include "db/file_layer.h"
#include "db/keyed/switches.h"
#include "qz/base/named_files.h"
#include "qz/base/start_configuration.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/lookup.h"
#include "qz/interpreter/record_files.h"
#include "qz/interpreter/run.h"
#include "qz/program/object_registry.h"
#include "qz/program/path_aliases.h"

namespace kiv {
namespace {

using enum RuntimeError;

enum class Association : uint8_t { NameOrArray = 0, Views = 2, Objects = 3 };  // else two files

// The bit of a variable's type word that lets a memory file be bound to it.
constexpr uint16_t kTypeBindable = 0x2000;

std::string_view External_Name(FileNumber number) {
  const RecordFile* file = Get_File(number);
  return file != nullptr ? std::string_view(file->Name()) : "<unknown>";
}

std::string_view Internal_Name(FileNumber number) {
  const RecordFile* file = Get_File(number);
  return file != nullptr ? std::string_view(file->InternalName()) : "<unknown>";
}

uint16_t Peek_Word(CodeCursor code) { return code.U16(); }

StatementResult Statement_ABRIR(Statement& statement) {
  const FileNumber file = statement.File();
  const OpenOptions options{.option = statement.CodeByte(), .openFlag = true, .localOnly = true};
  Set_Quiet_Open(Peek_Word(statement) != 0);
  const RuntimeError error = Open_File(file, 0, options);
  Set_Quiet_Open(false);
  return Finish_With_Branch(statement, error);
}

StatementResult Statement_CERRAR(Statement& statement) {
  return Finish_With_Branch(statement, Close_File(statement.File()));
}

StatementResult Statement_CREAR(Statement& statement) {
  return Finish_With_Branch(statement, Create_File(statement.File()));
}

StatementResult Statement_BORRAR(Statement& statement) {
  return Finish_With_Branch(statement, Delete_File(statement.File()));
}

StatementResult Statement_REINICIAR_ARCHIVO(Statement& statement) {
  const FileNumber file = statement.File();
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Plain(" ext_file_name"), LogItem::Bracketed(External_Name(file)),
                LogItem::Plain(" int_file_name"), LogItem::Bracketed(Internal_Name(file))});
  }
  return Finish_With_Branch(statement, Empty_File(file));
}

StatementResult Statement_RENOMBRAR(Statement& statement) {
  const FileNumber file = statement.File();
  const std::string newName = statement.Text();
  return Finish_With_Branch(statement, Rename_File(file, newName));
}

StatementResult Statement_ASEGURAR_ARCHIVOS(Statement& statement) {
  const StatementResult result = Finish_With_Branch(statement, Flush_Files());
  Close_All_Named_Files();
  return result;
}

StatementResult Statement_REDIRECCIONAR(Statement& statement) {
  const std::string aliasFile = statement.Text();
  // An empty name opens no file: the loader's own call takes it for no aliases, the statement not.
  const RuntimeError error =
      aliasFile.empty() ? AliasFileNotOpened
                        : Read_Path_Aliases(aliasFile, Start_Configuration().baseDirectory);
  return Finish_With_Branch(statement, error);
}

// A published table arrives later, and then makes the call.
RuntimeError Rebuild_And_Await(FileNumber number,
                               const std::shared_ptr<CompletionCall>& whenArrived) {
  if (const RuntimeError error = Rebuild_File(number); Failed(error)) return error;
  RecordFile* file = Get_File(number);
  if (whenArrived && file->IsMemory() && file->IsPublished())
    file->GetStorage()->SetSource(whenArrived);
  return None;
}

// The rebuild statements end in a branch word, or in a jump over the statements that are run when
// the tables have arrived.
bool Ends_In_Handler(CodeCursor code) { return code.U8() == 0 && code.U16() != 0; }

StatementResult Finish_Rebuild(Statement& statement, RuntimeError result,
                               const std::shared_ptr<CompletionCall>& whenArrived) {
  const bool endsInHandler = Ends_In_Handler(statement);
  statement.CodeByte();
  if (!endsInHandler) return Finish_With_Branch(statement, result);
  whenArrived->resume = [handler = statement.SkipHandler()] { Run_Event_Code(handler); };
  return Raise_Runtime_Error(result);
}

StatementResult Statement_RECONSTRUIR(Statement& statement) {
  const FileNumber file = statement.File();
  const auto whenArrived =
      Ends_In_Handler(statement) ? std::make_shared<CompletionCall>() : nullptr;
  return Finish_Rebuild(statement, Rebuild_And_Await(file, whenArrived), whenArrived);
}

StatementResult Statement_RECONSTRUIR_ARCHIVOS(Statement& statement) {
  const auto whenArrived = std::make_shared<CompletionCall>();
  RuntimeError firstFailure = None;
  do {
    const RuntimeError error = Rebuild_And_Await(statement.File(), whenArrived);
    if (!Failed(firstFailure)) firstFailure = error;
  } while (statement.CodeFlag());
  return Finish_Rebuild(statement, firstFailure, whenArrived);
}

RuntimeError Bind_To_Array(RecordFile& file, const Operand& array) {
  if (array.reference.IsField() || (array.desc.typeFlags & kTypeBindable) == 0)
    return NotABindableArray;
  Storage* storage = file.GetStorage();
  if (storage == nullptr) return WrongFileKind;
  if (const RuntimeError error = storage->BindToArray(array.Storage()); Failed(error)) return error;
  const RuntimeError error = file.Rebuild();
  // Bound, the file is no longer persistent: letting go of the array saves nothing that can fail.
  if (Failed(error)) static_cast<void>(storage->BindToArray({}));
  return error;
}

RuntimeError Associate_Name_Or_Array(Statement& statement) {
  const FileNumber number = statement.File();
  if (RecordFile* file = Get_File(number); file != nullptr && file->IsMemory())
    return Bind_To_Array(*file, statement.Place());
  const std::string name = statement.Text();
  return Set_File_Name(number, Find_Path_Alias(name).value_or(name));
}

void Associate_Views(Statement& statement) {
  const OperandRef view = statement.CodeReference();
  const OperandRef other = statement.CodeReference();
  Redirect_File_And_Group(view.file, other.file, view.space, other.space);
}

void Associate_Files(Statement& statement) {
  const FileNumber file = statement.File();
  const FileNumber other = statement.File();
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Bracketed(Internal_Name(file)), LogItem::Plain(" with "),
                LogItem::Bracketed(External_Name(other))});
  }
  Redirect_File(file, other);
}

void Associate_Objects(Statement& statement) {
  const ObjectId target = statement.Object();
  const ObjectId alias = statement.Object();
  Set_Object_Alias(alias, target);
}

StatementResult Statement_ASOCIAR(Statement& statement) {
  RuntimeError error = None;
  switch (static_cast<Association>(statement.CodeByte())) {
    case Association::NameOrArray: error = Associate_Name_Or_Array(statement); break;
    case Association::Views: Associate_Views(statement); break;
    case Association::Objects: Associate_Objects(statement); break;
    default: Associate_Files(statement);
  }
  return Finish_With_Branch(statement, error);
}

const ItemDesc& Read_Accumulation_Item(Statement& statement) {
  const ItemDesc* item = Find_Item_At(statement);
  Require(item != nullptr ? None : GeneralFailure);
  return *item;
}

StatementResult Statement_ACUMULAR(Statement& statement) {
  std::optional<OperandRef> groupReference;
  if (statement.CodeFlag()) {
    statement.CodeByte();
    groupReference = statement.CodeReference();
  }
  const std::optional<OperandRef> field = Resolve_Reference(statement);
  Require(field ? None : ReferenceExpected);
  std::optional<KeySet> set;
  if (groupReference) {
    Require(groupReference->file == field->file ? None : UnknownGroup);
    const FileGroup* group = Get_Group(groupReference->file, groupReference->space);
    Require(group != nullptr ? None : FileNotOpen);
    set = group->Set();
  }
  // Braces read their elements in order.
  const Accumulation items{Read_Accumulation_Item(statement), Read_Accumulation_Item(statement),
                           Read_Accumulation_Item(statement), Read_Accumulation_Item(statement)};

  RecordFile* file = Get_File(field->file);
  Require(file != nullptr ? None : UndeclaredFile);
  Require(file->IsMemory() ? None : WrongFileKind);
  Require(Memory_Table_Indicator(field->file) ? None : FileNotOpen);
  return Finish_With_Branch(statement,
                            file->GetStorage()->Accumulate(items, set ? &*set : nullptr));
}

// A published table sends its changes by itself, so the statement only passes over its operands.
StatementResult Statement_PUBLICAR(Statement& statement) {
  RuntimeError error = None;
  if (statement.Accept(kViewMarker)) {
    statement.Skip(OperandRef::kSize);
  } else if (!statement.Accept(0)) {
    error = Read_File_Operand(statement).error;
  }
  if (statement.CodeFlag()) {
    if (const auto text = Eval_Operand_Text(statement); !text) error = text.error;
  }
  statement.Skip(statement.CodeWord());
  return Finish_With_Branch(statement, error);
}

StatementResult Statement_SUSCRIBIR(Statement& statement) {
  const std::optional<std::string> subscriber = statement.FlaggedDisplay();
  RecordFile* file = Get_File(statement.File());
  Require(file != nullptr ? None : InvalidFileOperand);
  Require(file->IsMemory() ? None : WrongFileKind);
  Require(file->IsOpen() ? None : FileNotOpen);
  Require(file->IsPublished() ? None : WrongFileKind);

  const OperandRef keyReference = statement.CodeReference();
  const KeyValue value =
      Require(Build_Key_Value(statement, keyReference.file, keyReference.space, false));
  const KeySubscription subscription{.type = subscriber ? KeySubscription::kNamedSubscriber : '\0',
                                     .subscriber = subscriber ? std::string_view(*subscriber) : "",
                                     .key = *Get_Key_Def(keyReference.file, keyReference.space),
                                     .value = std::string_view(value.bytes).substr(0, value.length),
                                     .subscribe = statement.Op() == Opcode::Subscribe};
  const RuntimeError error = file->GetStorage()->SubscribeByKey(subscription);
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Plain(
        fmt::format("{} t:{} s:{} c:{} k:{} k-val:{} Resultado = {}", file->Name(),
                    int{subscription.type}, subscription.subscriber, file->Def().fileCode,
                    subscription.key.name, Copy_Printable(subscription.value), error))});
  }
  return Raise_Runtime_Error(error);
}

}  // namespace

void Install_File_Statements() {
  Register_Statements({
      {Opcode::Open, "ABRIR", Statement_ABRIR},
      {Opcode::Close, "CERRAR", Statement_CERRAR},
      {Opcode::Create, "CREAR", Statement_CREAR},
      {Opcode::Erase, "BORRAR", Statement_BORRAR},
      {Opcode::Empty, "REINICIAR ARCHIVO", Statement_REINICIAR_ARCHIVO},
      {Opcode::Rename, "RENOMBRAR", Statement_RENOMBRAR},
      {Opcode::Flush, "ASEGURAR ARCHIVOS", Statement_ASEGURAR_ARCHIVOS},
      {Opcode::Redirect, "REDIRECCIONAR", Statement_REDIRECCIONAR},
      {Opcode::Rebuild, "RECONSTRUIR", Statement_RECONSTRUIR},
      {Opcode::RebuildFiles, "RECONSTRUIR_ARCHIVOS", Statement_RECONSTRUIR_ARCHIVOS},
      {Opcode::Associate, "ASOCIAR", Statement_ASOCIAR},
      {Opcode::Accumulate, "ACUMULAR", Statement_ACUMULAR},
      {Opcode::Publish, "PUBLICAR", Statement_PUBLICAR},
      {Opcode::Subscribe, "SUSCRIBIR", Statement_SUSCRIBIR},
      {Opcode::Unsubscribe, "RETIRAR SUSCRIPCION", Statement_SUSCRIBIR},
  });
}

}  // namespace kiv
