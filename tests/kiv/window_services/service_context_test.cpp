// What the window statements tell the services that they call, through a running program.
#include <gmock/gmock.h>

#include "builder/window_statements.h"
#include "kiv/window_services/window_services.h"
#include "qz/interpreter/run_context.h"
#include "qz/interpreter/statement_table.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Stands for a window service: notes whether it is told that the object is a field item, and what
// the window is opened for.
struct ToldService {
  static inline std::vector<std::string> told;

  static void Register() {
    told.clear();
    Register_Statements({{Opcode::Plot, "GRAFICAR", [](Statement&) {
                            told.push_back(fmt::format("item {}, operation {}",
                                                       Window_Statement_Names_Item() ? 1 : 0,
                                                       Run_Context().windowOperation));
                            return kGoOn;
                          }}});
  }
};

// A window displayed while a field item is accepted is no item, and the accept goes on around it.
TEST(WindowServices, ADisplayTellsItsServiceThatTheWindowIsNoItem) {
  ProgramBuilder program;
  const FormHandle main = Form(program, "principal", "Mesa").OpenAtStart();
  const FormHandle order = Form(program, "orden", "Nueva orden", 4, 20);
  const FormHandle shown = Form(program, "vista", "Vista", 4, 20);
  const ObjectHandle field = order.Field(1, 1, program.Variable(Int16("precio")));
  shown.On(Phase::OpenFiles, [](Code& code) { code.Emit(Opcode::Plot); });
  field.On(Phase::Capture, [&](Code& code) {
    code.Emit(Opcode::Plot);
    Display(code, shown);
    code.Emit(Opcode::Plot);
  });
  main.OnKey(VK_F2, [&](Code& code) {
    Accept(code, order);
    WindowStatement(code, Opcode::Accept, field, {}, [&code] { code.Print("fallo"); });
  });
  test::LiveProgram app(program, {.beforeStart = ToldService::Register});
  app.Press(VK_F2);
  EXPECT_THAT(ToldService::told,
              ElementsAre("item 1, operation 9", "item 0, operation 9", "item 1, operation 9"));
  EXPECT_THAT(app.Printed(), IsEmpty());
  EXPECT_THAT(app.LoggedErrors(), IsEmpty());
}

}  // namespace
}  // namespace kiv::builder
