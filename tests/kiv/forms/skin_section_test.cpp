/*
 * Runs a program with one form and checks which button colour its palette holds as the skin
 * expression changes. Each key just sets the variable behind the expression; the test then calls
 * Redisplay or ApplySkinChange itself and reads the palette after that.
 */
#include <gmock/gmock.h>

#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

// A form whose skin expression stops naming a section of the skin, or names one that the skin
// lacks, takes the skin's own colours again.
TEST(SkinSection, AFormThatLeavesItsSectionTakesTheSkinsColoursAgain) {
  const test::Installation installation;
  test::Write_File(installation / "corvaneskin.cfg", "mesa.ini\r\n");
  // The line above the first section holds the skin's own colour, so 1,2,3 means that no section
  // was used.
  test::Write_File(installation / "mesa.ini", "ButtonFace=1,2,3\n[Alarma]\nButtonFace=7,8,9\n");
  ProgramBuilder program;
  const Expr section = program.Variable(Text("seccion", 8));
  program.Start([&](Code& code) { code.Set(section, "Alarma"); });
  const FormHandle form = Form(program, "principal", "Principal").OpenAtStart();
  form.Attr().optionFlags |= window_flags::kHasSkin;
  form.Attr().skin = program.Expression(section);
  form.OnKey(VK_F2, [&](Code& code) { code.Set(section, ""); });
  form.OnKey(VK_F3, [&](Code& code) { code.Set(section, "Otra"); });
  form.OnKey(VK_F4, [&](Code& code) { code.Set(section, "Alarma"); });

  test::LiveProgram app(installation, program);
  Ventana& window = app.Form(form);
  const auto button = [&] { return window.palette().button().color(); };
  EXPECT_EQ(button(), QColor(7, 8, 9));
  // F4 goes between the others so that the missing section is tried from 7,8,9; straight after F2
  // the colour would be 1,2,3 already.
  for (const uint16_t key : {VK_F2, VK_F4, VK_F3}) {
    app.Press(key);
    app.Do([&] { window.Redisplay(); });
    EXPECT_EQ(button(), key == VK_F4 ? QColor(7, 8, 9) : QColor(1, 2, 3)) << key;
  }
  app.Press(VK_F4);
  app.Do([&] { window.ApplySkinChange(); });
  EXPECT_EQ(button(), QColor(7, 8, 9));
  app.Press(VK_F2);
  app.Do([&] { window.ApplySkinChange(); });
  EXPECT_EQ(button(), QColor(1, 2, 3));
}

}  // namespace
}  // namespace kiv::builder
