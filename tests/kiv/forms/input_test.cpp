#include <functional>
#include <utility>

#include "kiv/forms/form_hooks.h"
#include "kiv/toolkit/key_map.h"
#include "kiv/toolkit/keyboard.h"
#include "probes.h"
#include "qz/program/menu_def.h"

namespace kiv::builder {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;

// A code is the virtual key plus 0x0400 for shift, 0x0800 for control and 0x1000 for alt. Shift
// alone is dropped for a letter, so shift+A stays 0x0041, but it is kept with control (0x0C41) and
// for digits, Tab and function keys.
TEST(FormKeys, ComposesCodesWithTheirModifiers) {
  const struct {
    uint16_t key;
    Modifiers modifiers;
    KeyCode code;
  } kCases[] = {
      {VK_F2, {}, 0x0071},     {VK_F2, kShift, 0x0471},     {'A', kShift, 0x0041},
      {'A', kControl, 0x0841}, {'A', {true, true}, 0x0C41}, {'B', kAlt, 0x1042},
      {'1', kShift, 0x0431},   {VK_TAB, kShift, 0x0409},    {VK_NUMPAD0 + 5, {}, 0x0065},
      {VK_ADD, {}, 0x006B},
  };
  ProgramBuilder program;
  auto form = Form(program, "principal", "Teclas").OpenAtStart();
  // Every handler prints its own code, so a wrongly composed press shows up as missing or
  // different output.
  for (const auto& entry : kCases) form.OnKey(entry.code, Prints(std::to_string(entry.code)));

  LiveProgram app(program);
  for (const auto& entry : kCases) {
    app.Press(entry.key, entry.modifiers);
    EXPECT_THAT(app.TakePrinted(), ElementsAre(std::to_string(entry.code)));
  }
}

// F2 is defined at all three levels, F3 in the menu and the program, F4 in the program alone and
// F5 nowhere, so the printed texts show both the order of the search and that it ends at the first
// match.
TEST(FormKeys, SearchTheFormThenItsMenuThenTheProgram) {
  ProgramBuilder program;
  program.Start([](Code& code) {
    for (uint16_t key : {VK_F2, VK_F3, VK_F4}) code.OnKey(key, [&] { code.Print("programa"); });
  });
  auto menu = program.Object("menu", ObjectClass::Menu);
  menu.Menu().entries.push_back({.caption = "Ver", .command = kFirstMenuCommand});
  menu.On(Phase::Process, Prints("menu"));
  menu.Menu().keys = {{.keyCode = VK_F2, .command = 1}, {.keyCode = VK_F3, .command = 1}};
  Form(program, "principal", "Teclas").WithMenu(menu).OpenAtStart().OnKey(VK_F2, Prints("ventana"));
  auto modal = Form(program, "modal", "Modal");

  LiveProgram app(program);
  for (uint16_t key : {VK_F2, VK_F3, VK_F4, VK_F5}) app.Press(key);
  EXPECT_THAT(app.TakePrinted(), ElementsAre("ventana", "menu", "programa"));

  // With a modal form open, F4 no longer reaches the program's table, although nothing in the
  // modal form handles it.
  Open(app, modal, OpenMode::Modal);
  app.Press(VK_F4);
  EXPECT_THAT(app.TakePrinted(), IsEmpty());
}

// The form's table takes the typed x, so the field gets only the a, the ñ and the 1. The stroke
// posted as PassThrough goes round the table and adds the final x, which is why x is printed once.
TEST(FormKeys, ReachTheFocusedControlOnlyWhenNoTableTakesThem) {
  ProgramBuilder program;
  auto form = Form(program, "principal", "Teclas").OpenAtStart();
  auto field = form.Field(1, 1, 0);
  form.OnKey('X', Prints("x"));

  LiveProgram app(program, kWithProbes);
  app.Type("axñ1");
  app.Do([] { Post_Key({.key = 'X', .character = 'x', .source = KeySource::PassThrough}); });
  // The ñ arrives as the single byte F1. The literal is split because a hex escape takes in every
  // hex digit that follows, and would swallow the 1.
  EXPECT_EQ(app.Widget<ProbeWindow>(field).typed,
            "a\xF1"
            "1x");
  EXPECT_THAT(app.TakePrinted(), ElementsAre("x"));
}

TEST(FormFocus, TabAndArrowsFollowCreationOrderAndGroups) {
  ProgramBuilder program;
  auto form = Form(program, "principal", "Foco").OpenAtStart();
  std::vector<ObjectHandle> fields;
  for (const char* name : {"a", "b", "c", "d"}) {
    form.Label(1, 1, name);
    // Rows run 5, 4, 3, 2, the reverse of creation, so following positions on the screen would
    // give another order than the expected one.
    fields.push_back(
        form.Field(5 - static_cast<int>(fields.size()), 10, 0).OnKey(kEventFocusIn, Prints(name)));
  }
  fields[0].OnKey(kEventFocusOut, Prints("deja a"));
  fields[1].Item().optionFlags |= 0x1000;  // ends its group

  LiveProgram app(program, kWithProbes);
  app.Press(VK_TAB);
  app.Press(VK_DOWN);
  // The first text comes from the focus given at the start. Tab then goes from a to b, and Down
  // wraps back to a because the group ends at b.
  EXPECT_THAT(app.TakePrinted(), ElementsAre("a", "deja a", "b", "a"));

  app.Press(VK_TAB, kShift);
  // Shift+Tab from a wraps round to d. With c hidden, the next one skips it and lands on b.
  app.Do([&] { app.Widget(fields[2]).hide(); });
  app.Press(VK_TAB, kShift);
  EXPECT_THAT(app.TakePrinted(), ElementsAre("deja a", "d", "b"));

  app.Click(app.Widget(fields[3]));
  EXPECT_THAT(app.TakePrinted(), ElementsAre("d"));
  EXPECT_EQ(Focus_Window(), app.Control(fields[3]).Handle());
}

// The loop covers the six consecutive codes 513 to 518. A left click on a label gives 513 and 514,
// and a right double click gives down, up, double click and up: 516, 517, 518, 517.
TEST(FormMouse, ButtonsThatNoWidgetTakesGoToTheKeyTable) {
  ProgramBuilder program;
  auto form = Form(program, "principal", "Ratón").OpenAtStart();
  auto label = form.Label(2, 2, "texto");
  for (uint16_t code = WM_LBUTTONDOWN; code <= WM_RBUTTONDBLCLK; ++code) {
    form.OnKey(code, Prints(std::to_string(code)));
  }

  LiveProgram app(program, kWithProbes);
  app.Click(app.Widget(label));
  EXPECT_THAT(app.TakePrinted(), ElementsAre("513", "514"));
  app.DoubleClick(app.Form(form), {}, Qt::RightButton);
  EXPECT_THAT(app.TakePrinted(), ElementsAre("516", "517", "518", "517"));
}

// The form opened last, c, starts out active, so the first Alt+Right wraps to a. After b and a
// again, the last Alt+Left wraps back to c.
TEST(FormKeys, AltArrowsCycleThroughTheForms) {
  ProgramBuilder program;
  std::vector<FormHandle> forms;
  for (const char* name : {"a", "b", "c"}) {
    forms.push_back(Form(program, name, name).OpenAtStart());
    forms.back().OnKey(kEventFocusIn, Prints(name));
  }

  LiveProgram app(program);
  EXPECT_THAT(app.TakePrinted(), ElementsAre("a", "b", "c"));
  for (uint16_t key : {VK_RIGHT, VK_RIGHT, VK_LEFT, VK_LEFT}) app.Press(key, kAlt);
  EXPECT_THAT(app.TakePrinted(), ElementsAre("a", "b", "a", "c"));
  // Form a was active for two of the presses, yet it reports the long idle value once it has been
  // left.
  EXPECT_EQ(app.Form(forms[0]).SecondsSinceInput(), Ventana::kLongIdleSeconds);
}

TEST(FormKeys, TheDiagnosticSequenceWritesADump) {
  ProgramBuilder program;
  Form(program, "principal", "Teclas").OpenAtStart();
  int dumps = 0;
  std::function<void()> real;
  LiveProgram app(program, {.beforeStart = [&] {
                    // The previous hook is kept so that it can be put back before the counter that
                    // the replacement refers to goes away.
                    real = std::exchange(Form_Hooks().writeDump, [&] { ++dumps; });
                  }});
  // The X breaks the first attempt, and the V and K after it do not complete it. Only the unbroken
  // J, O, V, K at the end counts, hence one dump.
  for (char key : std::string_view("JOXVKJOVK")) app.Press(key, {true, true, true});
  EXPECT_EQ(dumps, 1);
  Form_Hooks().writeDump = real;
}

}  // namespace
}  // namespace kiv::builder
