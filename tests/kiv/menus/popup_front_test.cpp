#include <gmock/gmock.h>

#include <QApplication>
#include <QWidget>

#include "builder/menus.h"
#include "builder/window_statements.h"
#include "kiv/forms/ventana.h"
#include "kiv/toolkit/focus.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

// A menu that pops up while another program is in front brings the program's form forward first,
// so that it shows over that form.
TEST(PopUpMenus, BringTheActiveFormForward) {
  ProgramBuilder program;
  MenuHandle menu = Menu(program, "menu");
  menu.Item("&Comprar", [](Code& code) { code.Print("compra"); });
  const FormHandle form = Form(program, "principal", "Mesa").OpenAtStart();
  form.OnKey(VK_F2, [&](Code& code) { ProcessObject(code, menu); });
  test::LiveProgram app(program);
  // A window that is none of the program's stands for another program.
  QWidget other;
  other.show();
  app.Do([&] { QApplication::setActiveWindow(&other); });
  ASSERT_TRUE(app.WaitUntil([] { return Active_Window() == WindowHandle::None; }));

  // The other program has the keyboard, so the key comes as a message, as another window's would.
  app.Do([&] { Post_Message(app.Form(form).Handle(), WM_KEYDOWN, VK_F2); });
  ASSERT_TRUE(app.WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
  app.Press('C');
  EXPECT_THAT(app.TakePrinted(), testing::ElementsAre("compra"));
  EXPECT_EQ(Active_Window(), app.Form(form).Handle());
}

}  // namespace
}  // namespace kiv::builder
