// Built programs that run inside the test's own process, where the clock can be moved and single
// pieces of code can be entered.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

#include "qz/base/clock.h"
#include "qz/base/language.h"
#include "qz/base/log_hooks.h"
#include "qz/base/message_box.h"
#include "qz/base/text.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/statement_table.h"
#include "qz/interpreter/statements/core_statements.h"
#include "qz/values/edit_picture.h"
#include "support/programs/run.h"

namespace kiv::builder {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Lines = std::vector<std::string>;

class Interpreter : public testing::Test {
 protected:
  // What a program leaves behind in this process goes with it, as it would with a process of its
  // own: the language it chose, the clock it set and the separators that its settings gave. So do
  // the hooks and the presenter that the test put in, which reach its own locals, and the lines
  // that a failed test left untaken.
  void TearDown() override {
    Runtime_Shutdown();
    Set_Language(Language::English);
    Clock_Set_Offset(0);
    Set_Picture_Separators(".,'");
    Set_Secondary_Separators(",'");
    Window_Hooks() = windowHooks_;
    Report_Hooks() = reportHooks_;
    Network_Hooks() = networkHooks_;
    Process_Hooks() = processHooks_;
    Set_Message_Presenter({});
    lines_.clear();
  }

  // After everything is declared and compiled.
  void Start() {
    program_.WriteTo(installation_.Directory());
    test::Set_Variable("DDIR", installation_.Directory().string());
    Install_Core_Statements();
    Register_Statements({{Opcode::Log, "LOG", [](Statement& statement) {
                            Line(statement.Display());
                            return kGoOn;
                          }}});
    On_Startup(StartupStep::BeforeStartPhases,
               [] { Log_Hooks().recordError = [](std::string_view text) { Line(text); }; });
    Apply_Command_Line({program_.Name()});
    Runtime_Startup();
  }

  // What the start procedure prints, with each error that it reports as a line in between.
  Lines Printed(const Body& body) {
    program_.Start(body);
    Start();
    return Taken();
  }

  static Lines Taken() { return std::exchange(lines_, {}); }

  // Matches the line of that error.
  static testing::Matcher<const std::string&> Reported(RuntimeError error) {
    return testing::ResultOf(
        "reports error " + std::to_string(Error_Number(error)),
        [error](const std::string& line) {
          const std::string text = Get_Error_Text(error);
          const std::string_view wording = Copy_Until_In_Set(text, "[(<");
          return line.find(wording.substr(0, wording.rfind(' '))) != std::string::npos;
        },
        true);
  }

  // Statements that an error ends without ending their caller.
  void Attempt(Code& code, const Body& body) { code.Call(program_.Procedure("intento", body)); }

  ProgramBuilder program_;
  test::Installation installation_;

 private:
  static void Line(std::string_view text) { lines_.emplace_back(text); }

  const WindowHooks windowHooks_ = Window_Hooks();
  const ReportHooks reportHooks_ = Report_Hooks();
  const NetworkHooks networkHooks_ = Network_Hooks();
  const ProcessHooks processHooks_ = Process_Hooks();

  static inline Lines lines_;
};

}  // namespace kiv::builder
