// The statements that hand work to the transfer agents.
#include "net/messages/lenient_operands.h"
#include "net/messages/message_hooks.h"
#include "net/messages/statements.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/statement_table.h"

namespace kiv {
namespace {

const TransferHooks& Transfers() { return Message_Hooks().transfers; }

template <typename T>
void Trace_Operand(std::string_view label, const T& value) {
  if (!Log_Wants(LogDetailFlags::Details)) return;
  Log_Append({LogItem::Bracketed(label), LogItem::Raw(fmt::format("{}", value))});
}

template <typename Hook, typename Request>
StatementResult Submit(Statement& statement, const LenientOperands& operands, const Hook& hook,
                       const Request& request) {
  return Finish_With_Branch(
      statement, Failed(operands.Error()) ? operands.Error() : Call_Service(hook, request));
}

StatementResult Use_Connection(Statement& statement) {
  const NodeCode code = NET_Node_Code(statement.Text());
  const auto& use = Transfers().useAgent;
  return Finish_With_Branch(statement, use ? use(code) : RuntimeError::NoAgentForNode);
}

StatementResult Download(Statement& statement) {
  LenientOperands operands(statement);
  DownloadRequest request;
  request.priority = operands.Flagged(Eval_Operand_I16).value_or(0);
  request.resume = operands.Flagged(Eval_Operand_I16).value_or(0);
  request.decompress = operands.Flagged(Eval_Operand_I16).value_or(0);
  request.target = operands.Flagged(Eval_Operand_Text).value_or("");
  request.file = operands.Read(Eval_Operand_Text);
  request.source = operands.Read(Eval_Operand_Text);

  Trace_Operand("Archivo=", request.file);
  Trace_Operand("Desde=", request.source);
  Trace_Operand("En=", request.target);
  Trace_Operand("Prioridad=", request.priority);
  Trace_Operand("Descomprimir=", request.decompress);
  Trace_Operand("Reanudar=", request.resume);
  return Submit(statement, operands, Transfers().download, request);
}

void Trace_Upload(const UploadRequest& request) {
  Trace_Operand("Archivo=", request.file);
  Trace_Operand("En=", request.target);
  Trace_Operand("Comprimir=", request.compress);
  Trace_Operand("Con Nombre=", request.name);
  Trace_Operand("Prioridad=", request.priority);
  if (!request.node) return;
  Trace_Operand("Decompress=", request.decompress);
  Trace_Operand("Velocidad=", request.speed);
  Trace_Operand("Desde=", request.from);
  Trace_Operand("Hasta=", request.to);
  Trace_Operand("Nro Equipos=", 1);
  Trace_Operand("Equipo=", *request.node);
}

StatementResult Upload(Statement& statement) {
  LenientOperands operands(statement);
  UploadRequest request;
  request.node = operands.Flagged(Eval_Operand_Text);
  request.to = operands.Flagged(Eval_Operand_U32).value_or(0);
  request.from = operands.Flagged(Eval_Operand_U32).value_or(0);
  request.speed = operands.Flagged(Eval_Operand_U32).value_or(0);
  request.decompress = operands.Flagged(Eval_Operand_I16).value_or(request.decompress);
  request.priority = operands.Flagged(Eval_Operand_I16).value_or(0);
  request.name = operands.Flagged(Eval_Operand_Text).value_or("");
  request.compress = operands.Flagged(Eval_Operand_I16).value_or(request.compress);
  request.target = operands.Flagged(Eval_Operand_Text).value_or("");
  request.file = operands.Read(Eval_Operand_Text);
  Trace_Upload(request);
  return Submit(statement, operands, Transfers().upload, request);
}

StatementResult Check_Directory(Statement& statement) {
  LenientOperands operands(statement);
  DirectoryCheck request;
  request.directory = operands.Flagged(Eval_Operand_Text).value_or("");
  request.priority = operands.Flagged(Eval_Operand_I16).value_or(request.priority);
  request.version = operands.Read(Eval_Operand_Text);

  Trace_Operand("Version=", request.version);
  Trace_Operand("Prioridad=", request.priority);
  Trace_Operand("Bajando en: ", request.directory);
  return Submit(statement, operands, Transfers().checkDirectory, request);
}

StatementResult Stop_Agents(Statement&) {
  Call_If_Set(Transfers().stopAgent, 0);
  return kGoOn;
}

}  // namespace

void Install_Transfer_Statements() {
  Register_Statements({
      {Opcode::UseConnection, "UTILIZAR CONEXION", Use_Connection},
      {Opcode::Download, "BAJAR", Download},
      {Opcode::Upload, "SUBIR", Upload},
      {Opcode::CheckDirectory, "REVISAR DIRECTORIO", Check_Directory},
      {Opcode::SuspendDirectory, "SUSPENDER DIRECTORIO", Stop_Agents},
  });
}

}  // namespace kiv
