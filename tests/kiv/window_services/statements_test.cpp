#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>
#include <QMenuBar>

#include "builder/file_statements.h"
#include "builder/menus.h"
#include "builder/styles.h"
#include "builder/window_statements.h"
#include "kiv/controls/field/install.h"
#include "kiv/forms/control_factory.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/focus.h"
#include "kiv/window_services/control_services.h"
#include "kiv/window_services/window_services.h"
#include "kiv/window_services/window_statements.h"
#include "qz/base/manual_clock.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/statement_table.h"
#include "qz/program/object_registry.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr uint16_t kLabel = 7;
constexpr uint16_t kUnboundLabel = 8;

// A control that notes its messages, refuses to be saved, and has records 2 and 3 selected.
class Listener : public CVentanaControl {
 public:
  using CVentanaControl::CVentanaControl;

  static inline std::vector<std::string> heard;
  static inline FileNumber file = 0;

  void Create() override {
    MakeWindow<Window>()->show();
    BindData(GetDefinition().attr.label);
  }
  bool DataExchange(Exchange direction) override { return direction == Exchange::Load; }

 private:
  struct Window : QWidget, MessageTarget {
    explicit Window(QWidget* parent) : QWidget(parent), MessageTarget(this) {}

    std::optional<int64_t> OnMessage(Message& message) override {
      if (auto* query = message.Payload<SelectionQuery>()) return Answer(message.wParam, *query);
      const auto* style = message.Payload<std::string>();
      heard.push_back(fmt::format("{} {}{}", message.number, message.wParam, style ? *style : ""));
      return message.number == VWM_VERIFY_LABEL ? message.wParam : 0;
    }

    static bool Answer(int64_t code, SelectionQuery& query) {
      if (code == kQuerySelectionSource) query = {.first = file, .second = 1};
      if (code == kQueryFirstSelected) query.first = 2;
      return code != kQueryNextSelected || ++query.first <= 3;
    }
  };
};

class WindowStatements : public testing::Test {
 protected:
  WindowStatements() {
    Listener::heard.clear();
    Listener::file = 0;
  }
  // The listener stands in for the fields of this process's later forms too.
  ~WindowStatements() override { Install_Fields(); }

  // Starts the program and runs the statements from a key of its main window.
  test::LiveProgram& Running(const Body& body, std::string trace = {}) {
    main_.OnKey(VK_F2, body);
    app_.emplace(program_, test::LiveOptions{.trace = std::move(trace), .beforeStart = [] {
                                               Register_Control<Listener>(ControlKind::Field);
                                             }});
    app_->Press(VK_F2);
    return *app_;
  }

  static Block Printing(Code& code, const char* text) {
    return [&code, text] { code.Print(text); };
  }

  ObjectHandle AddListener(const FormHandle& form) {
    return Labelled(form.Control(ObjectKind::Field, 1, 1), kLabel);
  }

  ProgramBuilder program_;
  FormHandle main_ = Form(program_, "principal", "Mesa").OpenAtStart();
  FormHandle order_ = Form(program_, "orden", "Nueva orden", 4, 20);
  std::optional<test::LiveProgram> app_;
};

// Stand for a window service that has the procedure which called it go on elsewhere: the first
// notes where, and the second, run by a phase of the window, asks for it.
struct JumpingService {
  static inline uint16_t offset = 0;

  static void Register() {
    Register_Statements({{Opcode::Plot, "GRAFICAR",
                          [](Statement& statement) {
                            offset = statement.CodeWord();
                            return kGoOn;
                          }},
                         {Opcode::CheckGoto, "CHECK_IR_A", [](Statement&) {
                            Request_Procedure_Jump(offset);
                            return kGoOn;
                          }}});
  }
};

TEST_F(WindowStatements, AServiceMayHaveItsCallerGoOnElsewhere) {
  order_.On(Phase::Capture, [](Code& code) { code.Emit(Opcode::CheckGoto); });
  main_.OnKey(VK_F2, [&](Code& code) {
    const Label there = code.NewLabel();
    code.Emit(Opcode::Plot, {there});
    WindowStatement(code, Opcode::Accept, order_, {}, Printing(code, "fallo"));
    code.Print("después de aceptar");
    code.Bind(there);
    code.Print("allí");
    WindowStatement(code, Opcode::Modify, order_, {}, Printing(code, "fallo"));
    code.Print("después de modificar");
  });
  app_.emplace(program_, test::LiveOptions{.beforeStart = JumpingService::Register});
  app_->Press(VK_F2);
  EXPECT_THAT(app_->TakePrinted(), ElementsAre("allí", "después de modificar"));
  EXPECT_THAT(app_->LoggedErrors(), IsEmpty());
}

TEST_F(WindowStatements, OpenAWindowOnceAndFindItByNameOrTitle) {
  const Expr price = program_.Variable(Int16("precio"));
  const auto label = order_.Value(1, 1, price);
  auto& app = Running([&](Code& code) {
    Display(code, order_);
    WindowStatement(code, Opcode::Display, Object_Named("orden"));
    code.Set(price, 99);
    WindowStatement(code, Opcode::RefreshObject, Object_Named("Nueva orden"));
    WindowStatement(code, Opcode::AlertObject, main_);
  });
  EXPECT_EQ(Window_Count(), 2);
  EXPECT_EQ(app.Widget<QLabel>(label).text().trimmed(), "99");
  EXPECT_TRUE(app.Form(main_).IsFlashing());
  EXPECT_TRUE(Ventana_Has_Focus(order_.Id()));
  EXPECT_FALSE(Ventana_Has_Focus(main_.Id()));
  EXPECT_TRUE(Window_Overlaps_Others(app.Form(order_).Handle()));
  app.Form(order_).move(3000, 0);
  EXPECT_FALSE(Window_Overlaps_Others(app.Form(order_).Handle()));
  EXPECT_THAT(app.LoggedErrors(), IsEmpty());
}

TEST_F(WindowStatements, ADeferredOpeningWaitsForTheProcedureAndIsNoFailure) {
  Before(order_, Phase::Update, [](Code& code) { code.Print("abre"); });
  auto& app = Running([&](Code& code) {
    WindowStatement(code, Opcode::Modify, order_, {Option(WindowOption::Deferred)},
                    Printing(code, "falla"));
    code.Print("sigue");
  });
  EXPECT_THAT(app.Printed(), ElementsAre("sigue", "abre"));
  EXPECT_EQ(app.Form(order_).GetMode(), FormMode::Modify);
}

TEST_F(WindowStatements, ACancelledModalEntryTakesTheBranchButRaisesNothing) {
  auto& app = Running([&](Code& code) {
    const Operands modal{Option(WindowOption::Modal)};
    WindowStatement(code, Opcode::Accept, order_, modal, Printing(code, "no aceptada"));
    WindowStatement(code, Opcode::Accept, order_, modal, Printing(code, "cancelada"));
    WindowStatement(code, Opcode::Accept, order_, modal);
    Select(code, order_, Printing(code, "sin elegir"));
    code.Print("fin");
  });
  EXPECT_EQ(app.Form(order_).GetMode(), FormMode::Capture);
  for (uint16_t key : {VK_RETURN, VK_ESCAPE, VK_ESCAPE, VK_ESCAPE}) app.Press(key);
  EXPECT_THAT(app.Printed(), ElementsAre("cancelada", "sin elegir", "fin"));
  EXPECT_THAT(app.LoggedErrors(), IsEmpty());
}

TEST_F(WindowStatements, FinishingDuringAnEntryEndsTheProcedure) {
  order_.OnKey(VK_F3, [](Code& code) { code.Finish(); });
  auto& app = Running([&](Code& code) {
    Accept(code, order_, {.modal = true});
    code.Print("sigue");
  });
  app.Press(VK_F3);
  EXPECT_TRUE(app.WaitUntil([&] { return app.HasEnded(); }));
  EXPECT_THAT(app.Printed(), IsEmpty());
}

TEST_F(WindowStatements, FailuresReachTheBranchOrAreRaised) {
  const auto item = AddListener(main_);
  auto& app = Running([&](Code& code) {
    code.OnError(1, 9999, static_cast<int>(ErrorAction::Message));
    WindowStatement(code, Opcode::Display, item, {}, Printing(code, "no es ventana"));
    WindowStatement(code, Opcode::RefreshObject, item, {}, Printing(code, "inesperado"));
    WindowStatement(code, Opcode::Display, Object_Named("nada"), {Option(WindowOption::Modal)},
                    Printing(code, "no existe"));
    Verify(code, order_);
    Verify(code, main_);
    ChangeStyle(code, kUnboundLabel, "rojo");
    FocusLabel(code, kUnboundLabel);
    FocusLabel(code, kUnboundLabel, Printing(code, "sin etiqueta"));
    RefreshLabel(code, kUnboundLabel, Printing(code, "inesperado"));
    SetDimension(code, item, 0, 5);
    SetDimension(code, order_, 0, 5);
    SetPosition(code, Object_Named("nada"), 1, 1);
    code.EmitBranching(Opcode::DefineKeyByPlace, {9, 9, "x"});
  });
  EXPECT_THAT(app.Printed(), ElementsAre("no es ventana", "no existe", "sin etiqueta"));
  EXPECT_THAT(app.LoggedErrors(),
              ElementsAre(HasSubstr("not open"), HasSubstr("not valid"), HasSubstr("that label"),
                          HasSubstr("size"), HasSubstr("position"), HasSubstr("key")));
}

TEST_F(WindowStatements, OptionsPlaceTheWindowAndReplaceItsMenu) {
  MenuHandle usual = Menu(program_, "usual");
  MenuHandle other = Menu(program_, "otro");
  usual.Item("Usual");
  other.Item("Otro");
  order_.WithMenu(usual);
  auto& app = Running([&](Code& code) {
    WindowStatement(code, Opcode::Display, order_,
                    {Option(WindowOption::BesideWindow), main_, Option(WindowOption::Compass),
                     "NE-SE", U8(2), Option(WindowOption::OtherMenu), U32(other.Id())});
  });
  EXPECT_NEAR(app.Form(order_).WindowRect().left, app.Form(main_).WindowRect().right, 4);
  EXPECT_EQ(app.Form(order_).findChild<QMenuBar*>()->actions().at(0)->text(), "Otro");
}

TEST_F(WindowStatements, NextObjectOpensTheWindowAndEndsTheProcedure) {
  order_.OnKey(VK_F3, [&](Code& code) { CloseForm(code, order_); });
  auto& app = Running([&](Code& code) {
    NextObject(code, order_);
    code.Print("sigue");
  });
  EXPECT_EQ(Active_Window(), app.Form(order_).Handle());
  EXPECT_THAT(app.Printed(), IsEmpty());
  app.Press(VK_F3);
  EXPECT_FALSE(app.IsOpen(order_));
}

TEST_F(WindowStatements, LabelStatementsReachTheirControls) {
  const auto first = AddListener(main_);
  AddListener(order_);
  const auto bonds = program_.SequentialFile("bonos", {Text("codigo", 1)});
  Listener::file = bonds.Number();
  auto& app = Running([&](Code& code) {
    Display(code, order_);
    RebuildLabel(code, kLabel);
    ChangeStyle(code, kLabel, "rojo");
    VerifyLabel(code, kLabel, 0, Printing(code, "inesperado"));
    VerifyLabel(code, kLabel, 5, Printing(code, "rechaza"));
    code.Emit(Opcode::Activate, {U8(static_cast<int>(Switch::Control)), U16(kLabel)});
    code.Open(bonds);
    for (const char* bond : {"a", "b", "c", "d"}) code.Write(bonds, {bond});
    For_Each_Selected(code, kLabel, [&] { code.Print(bonds["codigo"]); });
    FocusLabel(code, kLabel);
  });
  EXPECT_THAT(Listener::heard,
              ElementsAre("1637 0", "1637 0", "1640 0rojo", "1634 0", "1634 5", "1649 1"));
  EXPECT_THAT(app.Printed(), ElementsAre("rechaza", "b", "c"));
  EXPECT_EQ(Focus_Window(), app.Control(first).Handle());
}

TEST_F(WindowStatements, ABurstOfRefreshesIsServedTwiceAndThenOnceFromTheQueue) {
  ManualClock clock(1'000'000);
  AddListener(main_);
  auto& app = Running(
      [&](Code& code) {
        for (int i = 0; i < 5; ++i) RefreshLabel(code, kLabel);
      },
      "D");
  EXPECT_EQ(Listener::heard.size(), 3);
  EXPECT_THAT(app.Log(), HasSubstr("Ya hay POST, cancelado"));

  clock.Advance(300ms + 1ms);
  Control_Send_Guarded(kLabel, VWM_REFRESH_LABEL);
  EXPECT_EQ(Listener::heard.size(), 4);
  app.Finish();
}

TEST_F(WindowStatements, DefinitionsChangeForTheNextOpening) {
  const auto label = order_.Label(1, 1, "x");
  const auto bonds = program_.SequentialFile("bonos", {Text("codigo", 1)});
  const auto others = program_.SequentialFile("otros", {Text("codigo", 1)});
  const auto block = program_.Object("bloque", ObjectClass::Container, ObjectKind::Block);
  block.At(1, 1).BoundTo(bonds);
  auto& app = Running([&](Code& code) {
    SetPosition(code, label, 2, Pixels(51));
    SetDimension(code, label, 1, Pixels(69));
    Display(code, order_);
    code.Emit(Opcode::Groups, {others.Ref(), block});
    SortBy(code, block, "1,2");
    code.Emit(Opcode::Pointer, {U8(static_cast<int>(PointerShape::Waiting))});
  });
  EXPECT_EQ(app.Widget(label).x(), 50);
  EXPECT_EQ(app.Widget(label).width(), 70);
  EXPECT_EQ(Get_Object_Def(block.Id())->container.boundFile, others.Number());
  EXPECT_EQ(Get_Object_Def(block.Id())->attr.order.Text(), "1,2");
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowStatements, ASchemeRecoloursTheOpenWindows) {
  const auto label = main_.Label(1, 1, "x");
  const FileHandle schemes = SchemeFile(program_);
  auto& app = Running([&](Code& code) {
    code.Open(schemes);
    WriteSchemeColours(code, schemes, "NOCHE", scheme::kLiteral, 0, RgbValue(0, 0, 200));
    WriteSchemeColours(code, schemes, "NOCHE", scheme::kWindow, 0, RgbValue(0, 0, 50));
    UseScheme(code, "NOCHE");
  });
  EXPECT_EQ(app.Form(main_).BackColour(), Rgb(0, 0, 50));
  EXPECT_EQ(app.Screenshot(app.Widget(label)).pixelColor(0, 0), QColor(0, 0, 200));
}

TEST_F(WindowStatements, AWindowThatOutstaysItsModuleGoesOnWorking) {
  program_.InModule(2);
  const FormHandle stubborn = Form(program_, "terca", "Terca");
  const FormHandle meek = Form(program_, "mansa", "Mansa");
  const auto label = stubborn.Label(1, 1, "sigo");
  stubborn.OnKey(kEventClose, [](Code&) {});
  program_.InModule(1);
  auto& app = Running([&](Code& code) {
    Display(code, stubborn);
    Display(code, meek);
  });
  app.Do([] { Close_Windows_Of_Module(2); });
  EXPECT_FALSE(app.IsOpen(meek));
  EXPECT_EQ(Find_Loaded_Object(stubborn.Id()), nullptr);
  app.Do([&] { Ventana_Refresh(stubborn.Id()); });
  EXPECT_EQ(app.Widget<QLabel>(label).text(), "sigo");
}

}  // namespace
}  // namespace kiv::builder
