// The statements on other programs' records: "REQUERIR", "PROSEGUIR" and "RECONSTRUIR_TABLAS".
#include "net/messages/element_list.h"
#include "net/messages/lenient_operands.h"
#include "net/messages/message_hooks.h"
#include "net/messages/statements.h"
#include "net/nodes/network.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lookup.h"
#include "qz/interpreter/statement_table.h"

namespace kiv {
namespace {

constexpr char kQueryForm = 'I';
// In the order of RemoteEvent.
constexpr std::string_view kEventForms = "TSBAREC";
constexpr size_t kQueryCodeSize = 2;

const RemoteFileHooks& Remote_Files() { return Message_Hooks().remoteFiles; }

void Skip_Marker(Statement& statement) { statement.CodeByte(); }

std::string Read_Relay_Block(Statement& statement, LenientOperands& operands) {
  Skip_Marker(statement);
  const std::string code = operands.Sized(Eval_Operand_Text);
  Skip_Marker(statement);
  const Value array = operands.Sized(Eval_Operand_Array);
  const ElementList list(array);
  return Tagged_List(code.substr(0, kQueryCodeSize), list.width, list.bytes);
}

void Read_Key_Range(Statement& statement, LenientOperands& operands, RemoteQuery& query) {
  query.key = statement.CodeReference();
  const auto readCondition = [&](uint8_t mode) {
    const auto value = operands.Sized([&](CodeCursor& code) {
      return Build_Key_Value(code, query.key.file, query.key.space, true);
    });
    return RemoteKeyCondition{mode, value.bytes, value.length};
  };
  query.lowerKey = readCondition(statement.CodeByte());
  if (const uint8_t mode = statement.CodeByte(); mode != 0) query.upperKey = readCondition(mode);
}

StatementResult Start_Query(Statement& statement) {
  LenientOperands operands(statement);
  RemoteQuery query;
  query.relayBlock = Read_Relay_Block(statement, operands);
  Skip_Marker(statement);
  query.view = statement.CodeReference();
  query.loopback = statement.CodeFlag();
  if (statement.CodeFlag()) query.alias = statement.CodeReference();
  if (statement.CodeFlag()) query.sharedCode = operands.Sized(Eval_Operand_I16);
  if (statement.CodeFlag()) query.names = operands.Sized(Eval_Operand_Array);
  query.firstOption = statement.CodeFlag();
  query.secondOption = statement.CodeFlag();
  if (statement.CodeFlag()) query.pageSize = operands.Sized(Eval_Operand_U32);
  if (statement.CodeFlag()) Read_Key_Range(statement, operands, query);
  if (statement.CodeFlag()) {
    // Only the filter's compiler can find its end.
    if (!Remote_Files().compileFilter) throw StatementFailure{RuntimeError::NotConnected};
    operands.Note(Remote_Files().compileFilter(statement, query));
  }
  query.recordsWanted = operands.Flagged(Eval_Operand_I16);

  const RuntimeError error = operands.Error();
  return Finish_With_Branch(statement,
                            Failed(error) ? error : Call_Service(Remote_Files().startQuery, query));
}

StatementResult Request(Statement& statement) {
  if (!NET_Is_Running()) return Raise_Runtime_Error(RuntimeError::NotConnected);
  const auto form = static_cast<char>(statement.CodeByte());
  if (form == kQueryForm) return Start_Query(statement);
  if (const size_t event = kEventForms.find(form); event != std::string_view::npos) {
    Call_If_Set(Remote_Files().setProcedure, static_cast<RemoteEvent>(event),
                statement.SkipHandler());
  }
  return kGoOn;
}

StatementResult Proceed(Statement& statement) {
  Skip_Marker(statement);
  const OperandRef view = statement.CodeReference();
  if (!NET_Is_Running()) return Finish_With_Branch(statement, RuntimeError::NotConnected);
  const auto& ask = Remote_Files().askNextPage;
  return Finish_With_Branch(statement, ask ? ask(view) : RuntimeError::NoRemoteQuery);
}

RuntimeError Announce(CodeEntry resume) {
  if (!NET_Is_Running()) return RuntimeError::NetworkNotRunning;
  return Call_Service(Message_Hooks().replication.announce, std::move(resume));
}

StatementResult Rebuild_Tables(Statement& statement) {
  const bool hasBranch = statement.CodeFlag();
  if (hasBranch || CodeCursor(statement).U16() == 0)
    return Finish_With_Branch(statement, Announce({}));
  return Raise_Runtime_Error(Announce(statement.SkipHandler()));
}

}  // namespace

void Install_Remote_Statements() {
  Register_Statements({
      {Opcode::Request, "REQUERIR", Request},
      {Opcode::Proceed, "PROSEGUIR", Proceed},
      {Opcode::RebuildTables, "RECONSTRUIR_TABLAS", Rebuild_Tables},
  });
}

}  // namespace kiv
