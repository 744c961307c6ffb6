// "POR_CADA_REGISTRO". Each step finds the record after this one before the body runs, so the body
// may delete or rewrite its record without losing the loop's place.
#include <vector>

#include "db/file_layer.h"
#include "db/record_hooks.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/frames.h"
#include "qz/interpreter/record_files.h"

namespace kiv {
namespace {

constexpr uint8_t kOverSelectedRecords = 1;

struct RecordLoop {
  std::optional<size_t> step{};            // where its step statement is; none until the first pass
  std::shared_ptr<RecordPosition> next{};  // none after the last record
  int32_t visited = 0;
};

using RecordLoops = std::vector<RecordLoop>;

// The records that a loop goes over: a view's, or those selected in the control that shows it.
struct LoopSource {
  FileNumber file = 0;
  ViewNumber view = 0;
  std::optional<uint16_t> control{};
};

RecordLoops& Loops_Of_Frame() {
  std::any& loops = Current_Frame()->recordLoops;
  return loops.has_value() ? std::any_cast<RecordLoops&>(loops) : loops.emplace<RecordLoops>();
}

// The loop of this step. Those above it were left by a jump, and go.
RecordLoop* Find_Loop(RecordLoops& loops, size_t step) {
  if (!loops.empty() && !loops.back().step) {
    // So does an earlier run of this same loop, which would otherwise pile up.
    std::erase_if(loops, [step](const RecordLoop& loop) { return loop.step == step; });
    return &loops.back();
  }
  while (!loops.empty() && loops.back().step != step) loops.pop_back();
  return loops.empty() ? nullptr : &loops.back();
}

// The file is 0 when a control has no selection.
LoopSource Read_Loop_Source(Statement& statement) {
  if (statement.CodeByte() != kOverSelectedRecords) {
    const OperandRef view = statement.CodeReference();
    return {view.file, view.space};
  }
  LoopSource source{.control = statement.CodeWord()};
  const auto& selectionSource = Record_Hooks().selectionSource;
  if (!selectionSource || Failed(selectionSource(*source.control, source.file, source.view)))
    source.file = 0;
  return source;
}

// The first record when there is no `current` one, else the one after it; nothing when there is
// none. A read that fails for any other reason is the loop's error.
struct FoundRecord {
  std::optional<RecordPosition> position{};
  RuntimeError error = RuntimeError::None;
};

FoundRecord Find_Record(const LoopSource& source, std::optional<RecordPosition> current) {
  const RecordFile* file = Get_File(source.file);
  if (file == nullptr) return {};
  RecordPosition found{file->Kind(), current ? current->number : 0};
  if (source.control) {
    const auto& selected = Record_Hooks().selectedRecord;
    if (!selected || Failed(selected(*source.control, !current, found.number))) return {};
    return {found};
  }
  const RuntimeError read =
      current ? Read_Next(source.file, source.view) : Read_First(source.file, source.view);
  if (Failed(read)) return {.error = Ends_Walk(read) ? RuntimeError::None : read};
  if (Failed(Get_Position(source.file, source.view, found))) return {};
  return {found};
}

// The body may insert or delete records of a sequential file, which renumbers those after them.
std::shared_ptr<RecordPosition> Remember(const LoopSource& source,
                                         std::optional<RecordPosition> position) {
  const ViewTarget target = Resolve_View(source.file, source.view);
  if (!position || target.file == nullptr) return nullptr;
  const bool isMemberNumber = target.group != nullptr && target.group->workFile;
  return isMemberNumber ? std::make_shared<RecordPosition>(*position)
                        : target.file->TrackPosition(*position);
}

// Makes the loop's next record current; false when the loop is over, or `error` says why it
// cannot go on.
bool Advance(RecordLoop& loop, const LoopSource& source, RuntimeError& error) {
  if (!loop.next) return false;
  const RecordPosition position = *loop.next;
  if (Log_Wants(LogDetailFlags::Details))
    Log_Append({LogItem::Integer(source.file), LogItem::Integer(source.view)});
  if (!source.control) {
    const RuntimeError back = Read_At_Position(source.file, source.view, position);
    if (Failed(back)) {
      if (!Ends_Walk(back)) error = back;
      return false;
    }
  }
  const FoundRecord next = Find_Record(source, position);
  if (Failed(next.error)) {
    error = next.error;
    return false;
  }
  loop.next = Remember(source, next.position);

  // A selected record may have been deleted since.
  const RuntimeError again = Read_At_Position(source.file, source.view, position);
  if (Failed(again)) {
    if (!source.control && !Ends_Walk(again)) {
      error = again;
      return false;
    }
    return Advance(loop, source, error);
  }
  Reread_Record(source.file, source.view);
  ++loop.visited;
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Plain(" Reg #:"), LogItem::Integer(loop.visited),
                LogItem::Raw(Get_View(source.file, source.view)->Bytes())});
  }
  return true;
}

StatementResult Statement_Loop_Start(Statement&) {
  Loops_Of_Frame().emplace_back();
  return kGoOn;
}

StatementResult Statement_Loop_Step(Statement& statement) {
  const LoopSource source = Read_Loop_Source(statement);
  RecordLoops& loops = Loops_Of_Frame();
  RecordLoop* loop = Find_Loop(loops, statement.Position());
  if (loop == nullptr) return statement.Jump();
  RuntimeError error = RuntimeError::None;
  if (!loop->step) {
    loop->step = statement.Position();
    const FoundRecord first = Find_Record(source, std::nullopt);
    error = first.error;
    loop->next = Remember(source, first.position);
  }
  if (!Failed(error) && Advance(*loop, source, error)) return kGoOn;
  loops.pop_back();
  // A loop cut short by a failed read is no loop that ran to its end.
  if (const ErrorAction action = Raise_Runtime_Error(error); Stops(action)) return action;
  return statement.Jump();
}

}  // namespace

void Install_Record_Loops() {
  Register_Statements({
      {Opcode::RecordLoopStart, "POR_CADA_REGISTRO", Statement_Loop_Start},
      {Opcode::RecordLoopStep, "POR_CADA_REGISTRO", Statement_Loop_Step},
  });
}

}  // namespace kiv
