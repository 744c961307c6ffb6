#include "net/messages/packing_statements.h"

#include <map>

#include "db/isam/commit.h"
#include "net/messages/lenient_operands.h"
#include "net/messages/message_hooks.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/statement_table.h"

namespace kiv {
namespace {

enum Form : uint8_t { kJob = 0, kFailureHandler = 1, kSuccessHandler = 2 };

struct Handlers {
  CodeEntry onSuccess;
  CodeEntry onFailure;
};

struct {
  Handlers forNextJob;
  std::map<uint32_t, Handlers> pendingJobs;
  uint32_t lastJob = 0;
} state;

PackingRequest Read_Request(Statement& statement, LenientOperands& operands) {
  PackingRequest request;
  if (statement.Op() == Opcode::Unpack) {
    const bool prunes = operands.Flagged(Eval_Operand_I16).value_or(0) != 0;
    request.mode = prunes ? PackingMode::UnpackAndPrune : PackingMode::Unpack;
  }
  request.archive = operands.Read(Eval_Operand_Display);
  // The end mark could also be the low byte of a length; only the option byte follows the real one.
  while (!Failed(operands.Error()) &&
         (statement.Peek() != kEndOfList || statement.Remaining() > 2)) {
    request.names.push_back(operands.Sized(Eval_Operand_Display));
  }
  if (Failed(operands.Error())) return request;
  statement.CodeByte();
  request.isZip = statement.CodeFlag();
  return request;
}

void Trace_Request(const PackingRequest& request) {
  Log_Append({LogItem::Raw(request.archive)});
  for (const std::string& name : request.names) Log_Append({LogItem::Raw(name)});
}

RuntimeError Submit(PackingRequest request, const Handlers& handlers) {
  const auto& start = Message_Hooks().startPacking;
  if (!start) return RuntimeError::NotConnected;
  if (Log_Wants(LogDetailFlags::Details)) Trace_Request(request);
  Commit_Keyed_Files();

  const uint32_t job = ++state.lastJob;
  request.continuation = ByteWriter().U32(job).Take();
  if (!start(std::move(request))) return RuntimeError::NetworkFailure;
  state.pendingJobs[job] = handlers;
  return RuntimeError::None;
}

StatementResult Start_Job(Statement& statement) {
  const Handlers handlers = std::exchange(state.forNextJob, {});
  LenientOperands operands(statement);
  PackingRequest request = Read_Request(statement, operands);
  if (!Failed(operands.Error())) operands.Note(Submit(std::move(request), handlers));

  if (!Failed(operands.Error()) || !handlers.onFailure)
    return Raise_Runtime_Error(operands.Error());
  Run_Event_Code(handlers.onFailure);
  return kGoOn;
}

StatementResult Pack_Or_Unpack(Statement& statement) {
  switch (statement.CodeByte()) {
    case kJob: return Start_Job(statement);
    case kFailureHandler: state.forNextJob.onFailure = statement.SkipHandler(); return kGoOn;
    case kSuccessHandler: state.forNextJob.onSuccess = statement.SkipHandler(); return kGoOn;
    default: return Raise_Runtime_Error(RuntimeError::InvalidStatement);
  }
}

}  // namespace

void Install_Packing_Statements() {
  Register_Statements({
      {Opcode::Pack, "EMPAQUETAR", Pack_Or_Unpack},
      {Opcode::Unpack, "DESEMPAQUETAR", Pack_Or_Unpack},
  });
}

void Packing_Completed(uint16_t result, std::string_view continuation) {
  const auto job = state.pendingJobs.extract(ByteReader(continuation).U32());
  if (job) Run_Event_Code(result == 0 ? job.mapped().onSuccess : job.mapped().onFailure);
}

}  // namespace kiv
