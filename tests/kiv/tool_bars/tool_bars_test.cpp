/*
 * Drives tool bars made from a program's menu in a running program and checks the Qt buttons that
 * result. The tests fill the fixture's menu, dock bars or open the menu itself, and call Start
 * only when the program is fully described, since the live program is made from it at that point.
 * Items made by the fixture print their caption when they run, so the printed list tells which
 * ones ran and in what order.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QMenu>
#include <QToolButton>

#include "builder/desktop.h"
#include "builder/window_statements.h"
#include "kiv/forms/window_list.h"
#include "kiv/tool_bars/tool_bar_window.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/window_services/window_services.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

class ToolBars : public testing::Test {
 protected:
  // The handler keeps a copy of the view, not of its characters, so the caption must outlive the
  // call; the literals used here do. The entry is returned so that a test can set its flags and
  // conditions.
  MenuEntry& Item(std::string_view caption) {
    return menu.Item(caption, [=](Code& code) { code.Print(caption); });
  }
  void Start() { app.emplace(installation, program); }
  QList<QToolButton*> Buttons(const ObjectHandle& bar) {
    return app->Widget(bar).findChildren<QToolButton*>();
  }

  test::Installation installation;
  ProgramBuilder program;
  FormHandle form = Form(program, "principal", "Barras", 10, 60).OpenAtStart();
  MenuHandle menu = ToolBarMenu(program, "barra");
  // Declared last, so it is destroyed before the program and the installation that it was started
  // with.
  std::optional<test::LiveProgram> app;
};

TEST_F(ToolBars, ButtonsShowABitmapOrTheirCaptionAndRunTheirItem) {
  fs::create_directory(installation / "libreria");
  QImage bitmap(16, 16, QImage::Format_RGB32);
  bitmap.fill(Qt::darkGreen);
  // The bitmap is matched by name: the item captioned nuevo shows nuevo.bmp as its icon and no
  // text.
  bitmap.save((installation / "libreria" / "nuevo.bmp").c_str());
  // Qt can take a tip with tags for rich text, so the angle brackets have to reach the button
  // escaped.
  menu.Tip(Item("nuevo"), "Nueva <orden>");
  menu.Separator();
  Item("Ver");
  Item("Imprimir");
  Item("Abajo del todo").flags |= CDataBar::kStartsRow;
  const FormHandle bar = DockedToolBar(form, menu);
  Start();

  const auto buttons = Buttons(bar);
  app->Screenshot(app->Form(form), "tool_bar");
  EXPECT_TRUE(!buttons[0]->icon().isNull() && buttons[0]->text().isEmpty());
  EXPECT_TRUE(buttons[0]->toolTip().contains("Nueva &lt;orden&gt;"));
  // The widest caption, with a margin of 24 by 22 pixels, sets one size for all four buttons.
  const QSize last = buttons[3]->fontMetrics().size(0, "Abajo del todo") + QSize(24, 22);
  for (QToolButton* button : buttons) {
    EXPECT_EQ(button->size(), last);
    app->Click(*button);
  }
  EXPECT_THAT(app->Printed(), ElementsAre("nuevo", "Ver", "Imprimir", "Abajo del todo"));
  // The separator leaves a gap after the first button, while the second and third touch. The
  // fourth starts a row, so it sits directly under the first.
  EXPECT_GT(buttons[1]->x(), buttons[0]->x() + last.width());
  EXPECT_EQ(buttons[2]->x(), buttons[1]->x() + last.width());
  EXPECT_EQ(buttons[3]->pos(), buttons[0]->pos() + QPoint(0, last.height()));
}

TEST_F(ToolBars, ARedisplayEnablesChecksRenamesAndHides) {
  const Expr stage = program.Variable(Int32("etapa"));
  Item("Uno").enableCondition = program.Expression(stage == 1);
  MenuEntry& second = Item("Dos");
  second.checkCondition = program.Expression(stage == 1);
  second.dynamicCaption = program.Expression(Choose(stage == 1, "Cerrar", "Abrir"));
  const ObjectHandle bar = HiddenIf(DockedToolBar(form, menu), stage == 2);
  // The stage has to change before the refresh, which evaluates the conditions again. The first
  // press makes it 1, which enables Uno and checks and renames Dos; the second makes it 2, which
  // hides the bar.
  form.OnKey(VK_F2, [&](Code& code) {
    code.Increment(stage);
    Refresh(code, form);
  });
  Start();

  const auto buttons = Buttons(bar);
  // Uno is still disabled here, so its click prints nothing.
  for (QToolButton* button : buttons) app->Click(*button);
  EXPECT_THAT(app->Printed(), ElementsAre("Dos"));
  EXPECT_FALSE(buttons[1]->isChecked());
  app->Press(VK_F2);
  EXPECT_TRUE(buttons[0]->isEnabled() && buttons[1]->isChecked());
  EXPECT_EQ(buttons[1]->text(), "Cerrar");
  app->Press(VK_F2);
  EXPECT_FALSE(app->Widget(bar).isVisible());
}

TEST_F(ToolBars, DockedBarsTakeTheirEdgesAndControlsDoNotDriftWhenTheyAreRebuilt) {
  using namespace tool_bar_flags;
  Item("Uno");
  Item("Dos");
  const FormHandle top = DockedToolBar(form, menu, kAtTop);
  const FormHandle bottom = DockedToolBar(form, menu, kAtBottom);
  const FormHandle left = DockedToolBar(form, menu, kAtLeft);
  const ObjectHandle label = form.Label(1, 1, "Precio");
  // This bar is a plain part of the form at row 3, column 20, not docked to an edge, and shares
  // the menu through its id.
  const FormHandle free = form.Part(ObjectKind::ToolBar, 3, 20);
  free.Attr().menuId = menu.Id();
  form.OnKey(VK_F2, [&](Code& code) { Refresh(code, form); });
  Start();

  auto bounds = [&](const ObjectHandle& object) { return app->Control(object).Bounds(); };
  const Size usable = app->Form(form).UsableSize();
  app->Screenshot(app->Form(form), "docked_bars");
  EXPECT_EQ(bounds(top).Width(), usable.width);
  EXPECT_EQ(bounds(bottom).bottom, usable.height);
  // The top and bottom bars take their edges first; the left one gets the height that remains
  // between them.
  EXPECT_EQ(bounds(left), (Rect{0, bounds(top).bottom, bounds(left).right, bounds(bottom).top}));
  EXPECT_GT(bounds(free).left, bounds(label).right);
  const Rect before = bounds(label);
  EXPECT_TRUE(before.top >= bounds(top).bottom && before.left >= bounds(left).right);

  // Either step would move the label if the room taken by the docked bars were added again to a
  // position already shifted by them.
  app->Do(Reload_Window_Images);
  app->Press(VK_F2);
  EXPECT_EQ(bounds(label), before);
  app->Click(*Buttons(left)[1]);
  EXPECT_THAT(app->Printed(), ElementsAre("Dos"));
}

TEST_F(ToolBars, AMenuPopsUpAtTheButtonThatAskedForIt) {
  MenuHandle popup = Menu(program, "opciones");
  popup.Item("Una");
  Item("Uno");
  menu.Item("Otras", [&](Code& code) { ProcessObject(code, popup); });
  const FormHandle bar = DockedToolBar(form, menu);
  Start();
  // The click is near the button's corner while the menu is expected at its middle, which tells
  // the two apart: for a button from 100 to 160 the menu opens at 130, not at 102.
  app->Click(*Buttons(bar)[1], Point{2, 2});
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  const Rect button = Screen_Rect_Of(*Buttons(bar)[1]);
  EXPECT_EQ(QApplication::activePopupWidget()->x(), (button.left + button.right) / 2);
  app->Press(VK_ESCAPE);
}

TEST_F(ToolBars, AToolBarMenuOpensAsAWindowOfItsOwn) {
  Item("Uno");
  form.OnKey(VK_F2, [&](Code& code) { ProcessObject(code, menu); });
  Start();
  app->Press(VK_F2);
  VentanaSimple* window = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = dynamic_cast<VentanaSimple*>(widget)) window = found;
  }
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "ToolBar");
  // The window has no room to spare around its bar.
  EXPECT_EQ(window->size(), To_QSize(window->Bar().FixedSize()));
  app->Click(*window->findChild<QToolButton*>());
  EXPECT_THAT(app->Printed(), ElementsAre("Uno"));
  app->Do([&] { window->close(); });
  EXPECT_EQ(Window_Count(), 1u);
}

}  // namespace
}  // namespace kiv::builder
