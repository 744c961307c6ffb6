/*
 * Checks the statements that type text and press keys, the sharing of the clipboard, and the
 * function that waits for keyboard input. Tests within one program use a live program; those that
 * involve another one run real processes on an X desktop of their own. Type and Press emit the
 * statements' operands by hand, and Entry_Form gives them two fields to type into and a key that
 * prints both.
 */
#include <gmock/gmock.h>

#include "builder/fields.h"
#include "builder/window_statements.h"
#include "kiv/forms/event_dispatch.h"
#include "support/calls/calls.h"
#include "support/forms/live_program.h"
#include "support/servers/x_desktop.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

constexpr int kLabelFollows = 3;
// Long enough that no waiting time runs out during a test, so the result depends on the keys
// alone.
constexpr int kLong = 600;  // seconds

// The operand is a flag, followed by the form only when the flag is 1.
Piece Window_Operand(const std::optional<ObjectHandle>& form) {
  return form ? Operands{U8(1), *form} : Operands{U8(0)};
}

// A label of 0 names no field, and the text then goes to wherever the keyboard is.
void Type(Code& code, const Expr& text, const std::optional<ObjectHandle>& form = {},
          int label = 0) {
  code.Emit(Opcode::SendKeys, {Window_Operand(form), U8(1), text, U8(kLabelFollows), U16(label)});
}

void Press(Code& code, int key, const std::optional<ObjectHandle>& form = {}) {
  code.Emit(Opcode::SendKey, {Window_Operand(form), U8(0), U16(key), U8(0)});
}

// A form whose F3 prints what its labelled field holds.
FormHandle Entry_Form(ProgramBuilder& program, const std::string& title) {
  const Expr first = program.Variable(Text("primero", 20));
  const Expr second = program.Variable(Text("segundo", 20));
  const FormHandle form = Form(program, "ficha", title);
  Entry(form, 1, 2, first);
  // Only the second field has a label, so the side of the slash on which the text is printed tells
  // whether the label was followed.
  Labelled(Entry(form, 2, 2, second), 7);
  form.OnKey(VK_F3 | kControlBit | kShiftBit, [=](Code& code) {
    Verify(code, form);
    code.Print(Join({first, "/", second}));
  });
  return form;
}

TEST(Tecla, TypesAnyCharacterAtALabelAndPressesKeysWithModifiers) {
  ProgramBuilder program;
  const FormHandle form = Entry_Form(program, "Ficha");
  Form(program, "principal", "Principal").OpenAtStart().OnKey(VK_F2, [&](Code& code) {
    Accept(code, form);
    Type(code, "aB:$ñ", form, 7);
    Press(code, VK_F3 | kControlBit | kShiftBit);
    code.Print("antes");
  });
  test::LiveProgram app(program);
  app.Press(VK_F2);
  // The pressed key is handled only after the running procedure has ended, hence antes comes
  // first.
  EXPECT_THAT(app.Printed(), ElementsAre("antes", "/aB:$ñ"));
}

TEST(Tecla, OnlyTypingFailsForWhatIsNotThere) {
  ProgramBuilder program;
  const FormHandle closed = Form(program, "cerrada", "Cerrada");
  test::Expect_Calls(program,
                     {
                         {Body([&](Code& code) { Type(code, "a", closed); }), Raises(3000)},
                         {Body([&](Code& code) { Type(code, "a", {}, 9); }), Raises(3141)},
                         {Body([&](Code& code) { Press(code, VK_F2, closed); }), ""},
                     });
}

TEST(Tecla, ReachesAnotherProgramThatIsInFront) {
  ProgramBuilder receiver("ficha");
  const FormHandle form = Entry_Form(receiver, "Ficha");
  receiver.Start([&](Code& code) { Accept(code, form); });
  ProgramBuilder sender("teclea");
  sender.Start([](Code& code) {
    // The sender opens no form and names none, so its keys go to the window in front, that of the
    // other program.
    Type(code, "aB:$ 1");
    Press(code, VK_F3 | kControlBit | kShiftBit);
  });

  const test::XDesktop desktop;
  test::Installation installation;
  const auto running = installation.Start(receiver, {.environment = {desktop.Setting()}});
  const std::string window = desktop.AwaitWindow("Ficha");
  ASSERT_TRUE(test::Wait_Until([&] { return desktop.ActiveWindow() == window; }));
  // With Caps Lock on, plain key strokes would swap the case of the letters; the text must arrive
  // as written all the same.
  desktop.Run("xdotool", {"key", "Caps_Lock"});
  installation.Run(sender, {.environment = {desktop.Setting()}});
  ASSERT_TRUE(test::Wait_Until([&] { return !running->Printed().empty(); }));
  EXPECT_THAT(running->Printed(), ElementsAre("aB:$ 1/"));
}

TEST(Clipboard, IsSharedWithOtherPrograms) {
  ProgramBuilder program;
  Form(program, "principal", "Principal").OpenAtStart().OnKey(VK_F2, [](Code& code) {
    const Expr pasted = Builtin(Fn::Detalle, {"TEXTO_CLIPBOARD"});
    code.Do(Builtin(Fn::Detalle, {"PONER_TEXTO_CLIPBOARD", Join({pasted, " nuevo"})}));
  });
  const test::XDesktop desktop;
  test::Installation installation;
  test::Write_File(installation / "copied", "año");
  // Under X the owner of the clipboard hands out its contents on request, so this process has to
  // keep running until the program has pasted.
  const test::Child owner(
      {.program = "xclip",
       .arguments = {"-quiet", "-selection", "clipboard", installation / "copied"},
       .environment = {desktop.Setting()}});
  const auto holds = [&](std::string_view text) {
    return test::Wait_Until([&] {
      return desktop.Run("xclip", {"-o", "-selection", "clipboard"}) == text;
    });
  };
  // The new owner takes over a moment after it starts, and the program must not read the clipboard
  // before that.
  ASSERT_TRUE(holds("año"));
  const auto running = installation.Start(program, {.environment = {desktop.Setting()}});
  // The key is sent only once the window is active, otherwise it could reach no window or another
  // one.
  desktop.Run("xdotool",
              {"windowactivate", "--sync", desktop.AwaitWindow("Principal"), "key", "F2"});
  EXPECT_TRUE(holds("año nuevo"));
}

TEST(RecibirTeclado, TheFirstKeyChoosesTheCondition) {
  ProgramBuilder program;
  const FormHandle form = Form(program, "principal", "Principal").OpenAtStart();
  form.OnKey(VK_F2, [](Code& code) {
    // Two conditions of three values each: up to 4 characters if the first key is a digit, up to 2
    // if it is a letter.
    code.Print(Join({"<", Builtin(Fn::RecibirTeclado, {4, kLong, 1, 2, kLong, 2}), ">"}));
  });
  form.OnKey(VK_F3, [](Code& code) {
    // These keys are typed before the function is called and must still count. Only 2 of the 4
    // wanted come, so it answers with them after its 2 seconds.
    Type(code, "12");
    code.Print(Builtin(Fn::RecibirTeclado, {4, 2}));
  });
  form.OnKey(VK_F4, [](Code& code) { code.Print("F4"); });
  test::LiveProgram app(program);
  const auto after = [&](std::initializer_list<uint16_t> keys) {
    app.Press(VK_F2);
    for (const uint16_t key : keys) app.Press(key);
    return app.TakePrinted();
  };
  // Shift alone is no character and the number pad counts as digits, so five keys give four
  // characters.
  EXPECT_THAT(after({'1', VK_SHIFT, '2', VK_NUMPAD9, '4'}), ElementsAre("<1294>"));
  EXPECT_THAT(after({'A', 'B'}), ElementsAre("<AB>"));
  // A letter does not fit the condition that the digits chose, and the input so far is given up.
  EXPECT_THAT(after({'1', '2', 'A'}), ElementsAre("<>"));
  // A function key ends the input with nothing and then still does its own work.
  EXPECT_THAT(after({VK_F4}), ElementsAre("<>", "F4"));
  app.Press(VK_F3);
  EXPECT_TRUE(app.WaitForPrinted("12"));
}

}  // namespace
}  // namespace kiv::builder
