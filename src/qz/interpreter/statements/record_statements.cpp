// The statements on single records. Each finds its record through a lookup block.
#include <algorithm>
#include <optional>
#include <span>

#include "db/file_layer.h"
#include "db/keyed/switches.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/lookup.h"
#include "qz/interpreter/record_files.h"
#include "qz/interpreter/scratch.h"

namespace kiv {
namespace {

constexpr const char* kScratchOwner = "records";

// Keeps one of the record layer's switches on for a scope.
class SwitchedOn {
 public:
  SwitchedOn(void (*set)(bool), bool on) : set_(set) { set_(on); }
  SwitchedOn(const SwitchedOn&) = delete;
  SwitchedOn& operator=(const SwitchedOn&) = delete;
  ~SwitchedOn() { set_(false); }

 private:
  void (*set_)(bool);
};

// Empty when the view does not exist or its file is closed.
std::span<char> Buffer_Of(OperandRef view) {
  const RecordView* found = Get_View(view.file, view.space);
  return found != nullptr
             ? found->record.first(std::min<size_t>(found->record.size(), found->def.recordLength))
             : std::span<char>();
}

void Trace_Record(OperandRef view) {
  if (!Log_Wants(LogDetailFlags::Details)) return;
  const std::span<char> record = Buffer_Of(view);
  Log_Append({LogItem::Raw(std::string_view(record.data(), record.size()))});
}

// Looks past the lookup block at the cursor.
bool Has_Failure_Branch(CodeCursor code) {
  Skip_Lookup(code);
  return code.U16() != 0;
}

// Where the statement's clearing field starts, if it names one.
std::optional<size_t> Read_Clearing_Offset(Statement& statement) {
  if (statement.Accept(0)) return std::nullopt;
  const ItemDesc* field = Find_Item_At(statement);
  Require(field != nullptr ? RuntimeError::None : RuntimeError::UnknownItem);
  return field->offset;
}

WriteFlags Read_Write_Flags(Statement& statement) {
  const WriteFlags flags = statement.CodeByte();
  if ((flags & kWriteHasText) == 0) return flags;
  const std::string text = statement.Text();
  return flags | static_cast<uint8_t>(text[0]) << 8;
}

StatementResult Statement_LEER(Statement& statement) {
  const OperandRef view = statement.CodeReference();
  const auto reread = [&view](std::span<char>) {
    const RuntimeError error = Reread_Record(view.file, view.space);
    if (!Failed(error)) Trace_Record(view);
    return error;
  };
  return Finish_With_Branch(statement, Access_Lookup_Field(statement, reread));
}

// What a write or a rewrite works on. Its operation takes it by one reference, which a
// RecordOperation holds without allocating.
struct RecordChange {
  OperandRef view;
  WriteFlags flags;
  std::optional<size_t> clearFrom;
  std::span<const char> wanted;
};

RuntimeError Write_Through_Lookup(Statement& statement, const RecordChange& change) {
  const SwitchedOn quiet(Set_Quiet_Open, Has_Failure_Branch(statement));
  // An empty file has no record to be found, and must be written all the same.
  const SwitchedOn tolerant(Set_Read_Error_Ignored, true);
  const auto write = [&change](std::span<char>) {
    Set_Read_Error_Ignored(false);  // triggers and listeners read too
    const OperandRef view = change.view;
    const std::span<char> record = Buffer_Of(view);
    if (change.clearFrom && *change.clearFrom < record.size())
      std::ranges::fill(record.subspan(*change.clearFrom), '\0');
    Trace_Record(view);
    return Write_Record(view.file, view.space, change.flags);
  };
  return Access_Lookup_Field(statement, write, LockMode::ForWrite);
}

StatementResult Statement_ESCRIBIR(Statement& statement) {
  const std::optional<size_t> clearFrom = Read_Clearing_Offset(statement);
  const WriteFlags flags = Read_Write_Flags(statement);
  const OperandRef view = statement.CodeReference();
  return Finish_With_Branch(
      statement,
      Write_Through_Lookup(statement, {.view = view, .flags = flags, .clearFrom = clearFrom}));
}

// The record found keeps its hidden bytes and takes the fields that the buffer held before.
RuntimeError Rewrite_Through_Lookup(Statement& statement, OperandRef view, WriteFlags flags) {
  const SwitchedOn quiet(Set_Quiet_Open, Has_Failure_Branch(statement));
  const std::span<char> buffer = Buffer_Of(view);
  ScratchScope scope(kScratchOwner);
  const std::span<char> wanted = Take_Scratch(scope, buffer.size()).first(buffer.size());
  std::ranges::copy(buffer, wanted.begin());
  const RecordChange change{.view = view, .flags = flags, .wanted = wanted};
  const auto rewrite = [&change](std::span<char>) {
    const OperandRef view = change.view;
    const std::span<char> record = Buffer_Of(view);
    if (!record.empty() && record.size() == change.wanted.size()) {
      const size_t hidden =
          std::min<size_t>(Get_View(view.file, view.space)->def.headerLength, record.size());
      std::ranges::copy(change.wanted.subspan(hidden), record.begin() + hidden);
    }
    Trace_Record(view);
    return Rewrite_Record(view.file, view.space, change.flags);
  };
  return Access_Lookup_Field(statement, rewrite);
}

StatementResult Statement_REESCRIBIR(Statement& statement) {
  Read_Clearing_Offset(statement);  // of no effect: every field is put back after the lookup
  const WriteFlags flags = Read_Write_Flags(statement);
  const OperandRef view = statement.CodeReference();
  return Finish_With_Branch(statement, Rewrite_Through_Lookup(statement, view, flags));
}

StatementResult Statement_SUPRIMIR(Statement& statement) {
  const WriteFlags flags = Read_Write_Flags(statement);
  const OperandRef view = statement.CodeReference();
  const auto remove = [&](std::span<char>) {
    Trace_Record(view);
    return Delete_Record(view.file, view.space, flags);
  };
  return Finish_With_Branch(statement, Access_Lookup_Field(statement, remove));
}

StatementResult Statement_CURSOR(Statement& statement) {
  statement.CodeByte();
  const OperandRef view = statement.CodeReference();
  RecordPosition position;
  const RuntimeError error = Get_Position(view.file, view.space, position);
  const std::string bytes = position.Bytes();
  const StatementResult stored =
      statement.Store({bytes, Make_Item_Desc(ValueType::DateTimeCode, RecordPosition::kSize)});
  if (Stops(stored)) return stored;
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Plain("CURSOR="), LogItem::Integer(ByteReader(bytes).U32()),
                LogItem::Plain(" bytes= <"), LogItem::Raw(bytes), LogItem::Plain(">")});
  }
  return Finish_With_Branch(statement, error);
}

}  // namespace

void Install_Record_Statements() {
  Register_Statements({
      {Opcode::Read, "LEER", Statement_LEER},
      {Opcode::Write, "ESCRIBIR ", Statement_ESCRIBIR},
      {Opcode::Rewrite, "REESCRIBIR", Statement_REESCRIBIR},
      {Opcode::Delete, "SUPRIMIR", Statement_SUPRIMIR},
      {Opcode::Cursor, "CURSOR", Statement_CURSOR},
  });
}

}  // namespace kiv
