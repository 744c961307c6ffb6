// Opening, accepting, cancelling and closing.
#include "kiv/forms/activation_order.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/forms/form_menu.h"
#include "probes.h"
#include "qz/program/menu_def.h"

namespace kiv::builder {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;

// A handler that takes its event, and so vetoes it, only while the variable is set.
Body Vetoes_While(const Expr& variable) {
  // Retry hands the event back as not taken. When the variable is set nothing is emitted, the
  // handler ends normally, and that alone counts as taking the event.
  return [variable](Code& code) { code.If(!variable, [&] { code.Emit(Opcode::Retry); }); };
}

// The main form opens with the program, while the other is only defined and waits for a test to
// open it.
class FormLife : public testing::Test {
 protected:
  ProgramBuilder program;
  FormHandle main = Form(program, "principal", "Principal").OpenAtStart();
  FormHandle form = Form(program, "ficha", "Ficha");
};

// Display happens inside the opening phase: the text for after opening comes last, following the
// display and the first activation.
TEST_F(FormLife, PhasesSurroundCreationAndTheProgramEndsWithItsMainWindow) {
  auto label = main.Label(1, 1, "uno");
  Before(main, Phase::OpenFiles, Prints("antes de abrir"));
  After(main, Phase::OpenFiles, Prints("abierta"));
  Before(main, Phase::Display, Prints("antes de mostrar"));
  After(main, Phase::Display, Prints("mostrada"));
  main.OnKey(kEventFocusIn, Prints("activa"));
  Before(program.StartObject(), Phase::EndSession, Prints("fin"));

  LiveProgram app(program, kWithProbes);
  EXPECT_THAT(app.TakePrinted(),
              ElementsAre("antes de abrir", "antes de mostrar", "mostrada", "activa", "abierta"));
  EXPECT_EQ(app.Control<Probe>(label).loads, 1);
  EXPECT_TRUE(app.Form(main).isVisible());
  EXPECT_EQ(app.Form(main).windowTitle(), "Principal");

  Open(app, form);
  // Closing the main window ends the program even though another form is still open, and the end
  // of session handler runs once.
  app.Close(main);
  EXPECT_TRUE(app.HasEnded());
  EXPECT_THAT(app.TakePrinted(), ElementsAre("fin"));
}

// Runs the same modal form twice, ended first by Return and then by Escape. The click on the main
// form in each round must print nothing, which the later check of 1 and 0 alone confirms.
TEST_F(FormLife, AModalFormBlocksTheOthersAndAnswersHowItEnded) {
  main.OnKey(WM_LBUTTONDOWN, Prints("clic"));
  main.OnKey(VK_F9, [](Code& code) { code.Print(Builtin(Fn::AccionObjeto)); });
  form.Field(1, 1, 0);
  auto late = Form(program, "tardía", "Tardía");
  LiveProgram app(program, kWithProbes);

  for (uint16_t key : {VK_RETURN, VK_ESCAPE}) {
    std::optional<bool> accepted;
    app.Do([&] {
      Window_Of(form)->SetOpenMode(OpenMode::Modal);
      // Display returns only when the modal form has ended, so the optional is still empty while
      // it is open and gets its value from the key press.
      accepted = Window_Of(form)->Display();
    });
    // A form opened after the modal one is blocked too, and does not take the activation from it.
    Open(app, late);
    app.Click(app.Form(main));
    EXPECT_TRUE(app.Form(late).IsBlocked());
    EXPECT_EQ(Active_Window(), app.Form(form).Handle());
    EXPECT_EQ(accepted, std::nullopt);

    app.Press(key);
    EXPECT_EQ(accepted, key == VK_RETURN);
    EXPECT_EQ(Last_Modal_Was_Accepted(), key == VK_RETURN);  // what ACCION_OBJETO answers
    EXPECT_FALSE(app.IsOpen(form));
    EXPECT_FALSE(app.Form(late).IsBlocked());
    // It has to go before F9 is pressed, since the handler that prints the answer belongs to the
    // main form.
    app.Close(late);
    app.Press(VK_F9);
  }
  EXPECT_THAT(app.TakePrinted(), ElementsAre("1", "0"));
  app.Click(app.Form(main));
  EXPECT_THAT(app.TakePrinted(), ElementsAre("clic"));
}

// Return saves the fields, then fires the ok event, then runs the update phase, and a refusal at
// any of these keeps the form open. Three presses are held, one at each stage, and the fourth
// closes it.
TEST_F(FormLife, OkStopsAtEachVeto) {
  const Expr veto = program.Variable(Int16("veto"));
  const Expr retry = program.Variable(Int16("reintento"));
  program.Start([&](Code& code) {
    code.Set(veto, 1);
    code.Set(retry, 1);
  });
  auto field = form.Field(1, 1, 0);
  form.OnKey(kEventOk, Vetoes_While(veto));
  // Here Retry has the opposite effect from the one in an event handler: it is what holds the form
  // open, for as long as its variable is set.
  After(form, Phase::Update,
        [&](Code& code) { code.If(retry, [&] { code.Emit(Opcode::Retry); }); });
  form.OnKey(VK_F2, [&](Code& code) { code.Set(veto, 0); });
  form.OnKey(VK_F3, [&](Code& code) { code.Set(retry, 0); });

  LiveProgram app(program, kWithProbes);
  app.Do([&] { Window_Of(form)->Modify(); });
  Probe& probe = app.Control<Probe>(field);
  probe.refusesToSave = true;
  app.Press(VK_RETURN);
  probe.refusesToSave = false;
  for (uint16_t lift : {VK_F2, VK_F3}) {
    app.Press(VK_RETURN);
    ASSERT_TRUE(app.IsOpen(form));
    app.Press(lift);
  }
  // The refused save is counted as well. Three saves for three presses show that each press saves
  // again and that saving comes before the ok event, which was vetoing until the second of them
  // had passed.
  EXPECT_EQ(probe.saves, 3);
  app.Press(VK_RETURN);
  EXPECT_FALSE(app.IsOpen(form));
}

// Each Return hands one record to the callback and loads the fields afresh instead of closing the
// form. That makes three loads: one on opening and one after each of the two records.
TEST_F(FormLife, CaptureWithACallbackStaysForTheNextRecord) {
  auto field = form.Field(1, 1, 0);
  LiveProgram app(program, kWithProbes);
  int records = 0;
  app.Do([&] {
    // Only calls that do not report the end are counted as records.
    Window_Of(form)->SetCallback([&](const ObjectDef&, bool done) { records += !done; });
    Window_Of(form)->Accept(0);
  });
  app.Press(VK_RETURN);
  app.Press(VK_RETURN);
  EXPECT_EQ(records, 2);
  EXPECT_EQ(app.Control<Probe>(field).loads, 3);
}

TEST_F(FormLife, AFormThatStaysOpenIsAsItWas) {
  const Expr veto = program.Variable(Int16("veto"));
  program.Start([&](Code& code) { code.Set(veto, 1); });
  form.Container().flags0 |= 0x0400;
  form.Container().zOrder = program.Expression(kZOrderAboveProgram);
  form.OnKey(kEventCancel, Vetoes_While(veto));
  auto paged = Form(program, "páginas", "Páginas");
  // The veto sits on the page, not on the form. The container asks its current page when the form
  // wants to close, and a page that takes the event keeps the form open.
  paged.Tabs(1, 1, 5, 20).Page("Uno").OnKey(kEventClose, Vetoes_While(veto));
  LiveProgram app(program, kWithProbes);

  Open(app, paged);
  app.Close(paged);
  // A refused close has to take back its closing mark as well.
  EXPECT_FALSE(app.Form(paged).IsClosing());

  // A veto of the cancel event holds a form against Escape, but only a modal one against closing.
  Open(app, form);
  app.Press(VK_ESCAPE);
  ASSERT_TRUE(app.IsOpen(form));
  app.Close(form);
  EXPECT_FALSE(app.IsOpen(form));

  Open(app, form, OpenMode::Modal);
  app.Close(form);
  // After the refusal the modal form is wholly in place: not marked as closing or ending, still
  // blocking the main form and still listed in the z-order group.
  EXPECT_FALSE(app.Form(form).IsClosing() || app.Form(form).IsEnding());
  EXPECT_TRUE(app.Form(main).IsBlocked());
  EXPECT_EQ(Z_Order_Group().Lookup(app.Form(form).Handle()), 1);
}

// Finishing has to unwind both nested modal waits. The three close handlers would each print and
// refuse, so the empty output shows that they are not asked.
TEST_F(FormLife, AProgramCanFinishFromInsideNestedModalForms) {
  auto inner = Form(program, "interior", "Interior");
  for (const auto& window : {main, form, inner}) window.OnKey(kEventClose, Prints("veto"));
  inner.OnKey(VK_F2, [](Code& code) { code.Finish(); });
  LiveProgram app(program);
  Open(app, form, OpenMode::Modal);
  Open(app, inner, OpenMode::Modal);
  app.Press(VK_F2);
  EXPECT_TRUE(app.HasEnded());
  EXPECT_THAT(app.Printed(), IsEmpty());
}

// Activation goes back to the form used last, not to the main one. A form opened behind the
// previous one leaves the activation where it was.
TEST_F(FormLife, ClosingAFormReturnsToTheOneUsedBeforeIt) {
  auto other = Form(program, "otra", "Otra");
  auto behind = Form(program, "detrás", "Detrás");
  LiveProgram app(program);
  Open(app, form);
  Open(app, other);
  app.Close(other);
  EXPECT_EQ(Active_Window(), app.Form(form).Handle());
  Open(app, behind, OpenMode::BehindPrevious);
  EXPECT_EQ(Active_Window(), app.Form(form).Handle());
}

// A button depends on the field created before it: Uno on the first, Dos and Guardar on the
// second. The flag on Guardar makes it wait for a change as well.
TEST_F(FormLife, ButtonsFollowTheFieldsOfTheirGroup) {
  auto first = form.Field(1, 1, 0);
  auto firstButton = form.Button(2, 1, "Uno");
  auto second = form.Field(3, 1, 0);
  auto secondButton = form.Button(4, 1, "Dos");
  auto onChange = form.Button(4, 20, "Guardar");
  onChange.Item().stepFlags |= 0x1000;
  LiveProgram app(program, kWithProbes);
  Open(app, form);

  auto enabledAfterUpdate = [&](const ObjectHandle& field) {
    app.Form(form).UpdateDependentButtons(app.Control(field));
    return std::vector{app.Widget(firstButton).isEnabled(), app.Widget(secondButton).isEnabled(),
                       app.Widget(onChange).isEnabled()};
  };
  app.Control<Probe>(first).incomplete = true;
  // Only the buttons of the given field are looked at again. Guardar is therefore still enabled
  // here and goes off once its own field is checked unmodified, while Uno stays off from this step
  // on.
  EXPECT_THAT(enabledAfterUpdate(first), ElementsAre(false, true, true));
  app.Press(VK_RETURN);
  ASSERT_TRUE(app.IsOpen(form));
  EXPECT_THAT(enabledAfterUpdate(second), ElementsAre(false, true, false));
  app.Control<Probe>(second).modified = true;
  EXPECT_THAT(enabledAfterUpdate(second), ElementsAre(false, true, true));
}

// With a single button in the form, Return clicks it instead of accepting, so the form stays open.
TEST_F(FormLife, EnterClicksTheOnlyButton) {
  form.Field(1, 1, 0);
  form.Button(2, 1, "Enviar").OnKey(kEventClick, Prints("enviado"));
  LiveProgram app(program, kWithProbes);
  Open(app, form);
  app.Press(VK_RETURN);
  EXPECT_THAT(app.TakePrinted(), ElementsAre("enviado"));
  EXPECT_TRUE(app.IsOpen(form));
}

// Answers at once with the first command, in place of a user choosing from the popup.
class ChoosingMenu : public FormMenu {
  QMenuBar* MakeBar(Ventana&) override { return nullptr; }
  void Refresh() override {}
  std::optional<uint16_t> Track(Point, uint16_t) override { return kFirstMenuCommand; }
};

TEST_F(FormLife, APopupMenuRunsItsChoiceAndGoes) {
  auto menu = program.Object("menu", ObjectClass::Menu).On(Phase::Process, Prints("elegido"));
  menu.Menu().entries.push_back({.caption = "Uno", .command = kFirstMenuCommand});
  LiveProgram app(program);
  const auto real = std::exchange(
      Form_Hooks().buildMenu, [](ObjectId, MenuStyle) { return std::make_unique<ChoosingMenu>(); });
  // The posted operation has run by the time Do returns, so the menu hook can be put back straight
  // after it.
  app.Do([&] { Window_Of(menu)->PostOperation(WindowOperation::Process); });
  Form_Hooks().buildMenu = real;
  EXPECT_THAT(app.TakePrinted(), ElementsAre("elegido"));
  // Only the main form is left: the window object that carried the popup goes once its choice has
  // run.
  EXPECT_EQ(Window_Count(), 1u);
}

}  // namespace
}  // namespace kiv::builder
