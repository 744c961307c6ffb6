// Assignment, jumps, calls, and the statements that end a procedure, a run or the program.
#include "qz/base/trace_log.h"
#include "qz/interpreter/compare.h"
#include "qz/interpreter/dispatch.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/lookup.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/statement_table.h"
#include "qz/interpreter/statements/core_statements.h"

namespace kiv {
namespace {

constexpr const char* kScratchOwner = "flow";

StatementResult Statement_ASIGNAR(Statement& statement) {
  ScratchScope scope(kScratchOwner);
  ValueView value;
  Require(Borrow_Operand_Value(statement, Allow::Anything, scope, value));
  const StoreTrace trace = Log_Wants(LogDetailFlags::Details) ? StoreTrace::On : StoreTrace::Off;
  Require(Assign_Operand(statement, value, trace));
  return kGoOn;
}

StatementResult Statement_SI(Statement& statement) {
  const bool truth = statement.Short() != 0;
  if (Log_Wants(LogDetailFlags::Details)) Log_Append({LogItem::Bracketed(truth ? "V" : "F")});
  return truth ? kGoOn : statement.Jump();
}

StatementResult Statement_IR_A(Statement& statement) { return statement.Jump(); }

StatementResult Statement_BIFURCAR(Statement& statement) {
  ScratchScope scope(kScratchOwner);
  ValueView selector;
  Require(Get_Operand_Value(statement, Allow::Literals, scope, selector));
  statement.CodeWord();  // the span of the values
  const int count = statement.CodeWord();
  for (int i = 0; i < count; ++i) {
    ScratchScope valueScope(kScratchOwner);
    ValueView value;
    Require(Borrow_Operand_Value(statement, Allow::Literals, valueScope, value));
    const Evaluated<int> order = Compare_Values(selector, value);
    if (order && order.value == 0) return kGoOn;
    if (const ErrorAction action = Raise_Runtime_Error(order.error); Stops(action)) return action;
  }
  return count == 0 ? kGoOn : statement.Jump();
}

StatementResult Statement_EJECUTAR(Statement& statement) {
  const ObjectId procedure = statement.CodeDword();
  Require(Call_Procedure(procedure, &statement));
  return kGoOn;
}

StatementResult Statement_End_Procedure(Statement&) {
  Return_From_Procedure();
  return kGoOn;
}

template <ControlCode code>
StatementResult End_Run_With(Statement&) {
  Set_Control_Word(code);
  return kGoOn;
}

StatementResult Statement_SIGUIENTE_REGISTRO(Statement& statement) {
  const auto& reportIgnoresIt = Report_Hooks().ignoresNextRecord;
  if (reportIgnoresIt && reportIgnoresIt()) return kGoOn;
  if (!statement.CodeFlag()) return End_Run_With<ControlCode::NextRecord>(statement);
  return Finish_With_Branch(statement, Position_And_Reread(statement));
}

StatementResult Statement_FINALIZAR(Statement& statement) {
  Request_Finish();
  return End_Run_With<ControlCode::Finish>(statement);
}

StatementResult Statement_REINICIAR(Statement& statement) {
  Request_Restart();
  return Statement_FINALIZAR(statement);
}

StatementResult Statement_Suspend_Trace(Statement&) {
  Suspend_Trace(*Current_Frame());
  return kGoOn;
}

StatementResult Statement_Resume_Trace(Statement&) {
  Resume_Trace(*Current_Frame());
  return kGoOn;
}

// For words of the language that only leave their name in the trace.
StatementResult Do_Nothing(Statement&) { return kGoOn; }

}  // namespace

void Install_Flow_Statements() {
  Register_Statements({
      {Opcode::Assign, "ASIGNAR", Statement_ASIGNAR},
      {Opcode::If, "SI", Statement_SI},
      {Opcode::Goto, "IR_A", Statement_IR_A},
      {Opcode::Case, "BIFURCAR", Statement_BIFURCAR},
      {Opcode::Call, "EJECUTAR", Statement_EJECUTAR},
      {Opcode::Function, "FUNCION", Call_Builtin_Function},
      {Opcode::EndProcedure, "", Statement_End_Procedure},
      {Opcode::Retry, "REINTENTAR", End_Run_With<ControlCode::Retry>},
      {Opcode::RetryWithValue, "REINTENTAR_CON_VALOR", End_Run_With<ControlCode::RetryWithValue>},
      {Opcode::ProceedWithValue, "PROSEGUIR_CON_VALOR",
       End_Run_With<ControlCode::ProceedWithValue>},
      {Opcode::RetryWithInitialValue, "REINTENTAR_CON_VALOR_INICIAL",
       End_Run_With<ControlCode::RetryWithInitialValue>},
      {Opcode::NextRecord, "SIGUIENTE_REGISTRO", Statement_SIGUIENTE_REGISTRO},
      {Opcode::Finish, "FINALIZAR", Statement_FINALIZAR},
      {Opcode::Restart, "REINICIAR (KIV)", Statement_REINICIAR},
      {Opcode::SuspendTrace, "", Statement_Suspend_Trace},
      {Opcode::ResumeTrace, "", Statement_Resume_Trace},
      {Opcode::CheckGoto, "CHECK_IR_A", Do_Nothing},
      {Opcode::While, "MIENTRAS", Do_Nothing},
      {Opcode::Literal, "LITERAL", Do_Nothing},
      {Opcode::Continue, "CONTINUE", Do_Nothing},
      {Opcode::Plot, "GRAFICAR", Do_Nothing},
      {Opcode::CancelTransaction, "CANCELAR_TRANSACCION", Do_Nothing},
      {Opcode::CommitTransaction, "CONCLUIR_TRANSACCION", Do_Nothing},
  });
}

}  // namespace kiv
