// Field items over the variables of a built program that runs inside the test's own process.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "qz/base/language.h"
#include "qz/base/message_box.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/fields/field_item.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/statements/core_statements.h"
#include "support/programs/run.h"

namespace kiv::builder {

class Fields : public testing::Test {
 protected:
  ObjectDef& Field(const Expr& data, ObjectKind kind = ObjectKind::Field) {
    return program_.Object("", ObjectClass::Item, kind).Shows(data).Def();
  }
  ObjectDef& Field(const Item& variable) { return Field(program_.Variable(variable)); }

  // After everything is declared. The statements give the variables their values.
  void Start(const Body& statements = [](Code&) {}) {
    program_.Start(statements);
    program_.WriteTo(installation_.Directory());
    test::Set_Variable("DDIR", installation_.Directory().string());
    Set_Message_Presenter([this](const MessageBox& box) {
      told_.emplace_back(box.text);
      return BoxAnswer{};
    });
    Window_Hooks().showTip = [this](std::string_view text) { told_.emplace_back(text); };
    Install_Core_Statements();
    Apply_Command_Line({program_.Name()});
    ASSERT_TRUE(Runtime_Startup());
    Set_Language(Language::English);
  }

  // The presenter and the tip reach this fixture, which the next test does not have.
  void TearDown() override {
    Runtime_Shutdown();
    Set_Message_Presenter({});
    Window_Hooks().showTip = nullptr;
  }

  static std::string ValueOf(const ObjectDef& field) {
    return Eval_Expr_Text(field.attr.value).value;
  }

  // The tips and message boxes since the last call.
  std::vector<std::string> Told() { return std::exchange(told_, {}); }

  ProgramBuilder program_;

 private:
  test::Installation installation_;
  std::vector<std::string> told_;
};

}  // namespace kiv::builder
