/*
 * Checks that a conditional tip keeps the wording it got when the bar was made until the window
 * images are reloaded. A key changes the variable behind the tip, and the tips are read before the
 * key, after it and after the reload.
 */
#include <gmock/gmock.h>

#include <QToolButton>

#include "builder/desktop.h"
#include "kiv/window_services/window_services.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

// The program words a button's tip as the bar is made, as it does the texts of its forms.
TEST(ToolBarTips, TheProgramWordsEachTipAsTheBarIsMade) {
  test::Installation installation;
  ProgramBuilder program;
  FormHandle form = Form(program, "principal", "Barras", 10, 60).OpenAtStart();
  MenuHandle menu = ToolBarMenu(program, "barra");
  const Expr open = program.Variable(Int32("abierto"));
  menu.Tip(menu.Item("Mercado"), Choose(open == 1, "Cierra el mercado", "Abre el mercado"));
  menu.Item("Salir");
  const FormHandle bar = DockedToolBar(form, menu);
  form.OnKey(VK_F2, [&](Code& code) { code.Set(open, 1); });
  test::LiveProgram app(installation, program);

  const auto tips = [&] {
    QStringList shown;
    // Finds the buttons afresh on each call, so no button pointer has to outlive the reload.
    for (const QToolButton* button : app.Widget(bar).findChildren<QToolButton*>())
      shown << button->toolTip();
    return shown;
  };
  ASSERT_EQ(tips().size(), 2);
  EXPECT_TRUE(tips()[0].contains("Abre el mercado")) << tips()[0].toStdString();
  // An item without a tip of its own falls back on its caption.
  EXPECT_TRUE(tips()[1].contains("Salir")) << tips()[1].toStdString();

  app.Press(VK_F2);
  // The variable is now 1, but nothing has worded the tip again yet.
  EXPECT_TRUE(tips()[0].contains("Abre el mercado"));
  app.Do(Reload_Window_Images);
  EXPECT_TRUE(tips()[0].contains("Cierra el mercado")) << tips()[0].toStdString();
}

}  // namespace
}  // namespace kiv::builder
