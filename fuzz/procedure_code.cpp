// Arbitrary bytes as the code of a procedure that has parameters, locals and globals of every kind.
// A budget ends endless loops, and the statements that wait or reach outside do nothing.
#include "qz/base/message_box.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/key_handlers.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/resources.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/statement_table.h"
#include "qz/interpreter/statements/core_statements.h"
#include "qz/interpreter/timers.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

constexpr int kUpkeepBudget = 100;  // one upkeep is twenty statements
constexpr Opcode kRunInput = Opcode::Plot;

CodeRef input;
int upkeepsLeft = 0;

StatementResult Run_Input(Statement&) {
  Run_Code(input);
  return kGoOn;
}

void Install_Confined_Statements() {
  Install_Core_Statements();
  for (const Opcode opcode :
       {Opcode::Pause, Opcode::WaitEvent, Opcode::SetDate, Opcode::SetTime, Opcode::Log,
        Opcode::OnError, Opcode::RestorePersistents, Opcode::SavePersistents}) {
    Register_Statements({{opcode, "", [](Statement&) { return kGoOn; }}});
  }
  Register_Statements({{kRunInput, "", Run_Input}});
  Window_Hooks().showTip = [](std::string_view) {};
  Window_Hooks().upkeepWanted = true;
  // The program finishes, as when its server is lost: a statement may replace the control word,
  // but no event fires any more, so a loop through a handler cannot begin again.
  Window_Hooks().processDueEffects = [] {
    if (--upkeepsLeft > 0) return;
    Set_Finish_Code(FinishCode::Finishing);
    Set_Control_Word(ControlCode::Finish);
  };
}

ProcedureHandle Declare_Host(ProgramBuilder& program) {
  const Items items = {Byte("b"),
                       Int16("s"),
                       UInt32("u"),
                       Int32("i"),
                       Float("f"),
                       Double("d"),
                       Decimal("n", 7, 2),
                       UnsignedDecimal("p", 3),
                       Text("t", 9),
                       Alphabetic("a", 4),
                       Date("fecha"),
                       Time("hora"),
                       Int16("fila").Array(5),
                       Text("tabla", 3).Array({{1, 2}, {-1, 1}})};
  Exprs globals;
  for (const Item& item : items) globals.push_back(program.Variable(item));
  program.Event();
  program.Resource();
  const ProcedureHandle host = program.Procedure("anfitrion", items, [&](Code& code) {
    for (Item local : items) {
      local.name += "_local";
      code.Local(local);
    }
    code.Emit(kRunInput);
  });
  return program.Procedure("entrada", [&](Code& code) { code.Call(host, globals); });
}

class Host {
 public:
  Host() {
    ProgramBuilder program;
    entry_ = Declare_Host(program);
    program.WriteTo(installation_.Directory());
    test::Set_Variable("DDIR", installation_.Directory().string());
    test::Set_Variable("QZLOGFILE", "/dev/null");
    Set_Message_Presenter([](const MessageBox&) { return BoxAnswer::Ok; });
    Install_Confined_Statements();
    Apply_Command_Line({program.Name()});
    Runtime_Startup();
    Set_Error_Logging(ErrorLogging::Off);
    // Start-up moves into the system directory, and the fuzzer finds its corpus by a relative path.
    fs::current_path(former_);
  }

  void Run(std::string_view bytes) {
    input = CodeRef(std::string(bytes));
    upkeepsLeft = kUpkeepBudget;
    Run_Procedure_By_Number(entry_.id);

    Set_Finish_Code(FinishCode::Running);
    Log_Switch(false);
    Free_Timers();
    Free_Key_Handlers();
    Free_Resources();
    Alloc_Resources(1);
  }

 private:
  const fs::path former_ = fs::current_path();
  test::Installation installation_;
  ProcedureHandle entry_;
};

}  // namespace
}  // namespace kiv::builder

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kiv::builder::Host host;
  host.Run({reinterpret_cast<const char*>(data), size});
  return 0;
}
