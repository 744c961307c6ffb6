/*
 * Checks that menus described in a program become the right Qt menus, and that choosing an item
 * runs its procedure. The structural tests build a menu and compare its Outline, a one-line text
 * of what is visible; the last two open menus in a live program and look at what the procedures
 * print. Items are added before the live program is made from program_, and menus are built only
 * after it.
 */
#include "builder/menus.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QMenuBar>

#include "builder/window_statements.h"
#include "kiv/look/skin.h"
#include "kiv/menus/menu_object.h"
#include "qz/base/language.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

// What the user would see: [sub-menus], - for a separator, *bold, +checked and !greyed items, and
// o for an empty check box.
std::string Outline(QMenu& menu) {
  // Stands in for opening the menu, the moment at which conditions and captions are brought up to
  // date. It is repeated for each sub-menu through the recursion below.
  Q_EMIT menu.aboutToShow();
  QStringList items;
  for (const QAction* action : menu.actions()) {
    if (!action->isVisible()) continue;
    QString text = action->isSeparator() ? "-" : action->text();
    // Each mark goes in front of the earlier ones, so a greyed, checked, bold item reads !+*text.
    if (action->font().bold()) text.prepend('*');
    if (action->isChecked()) text.prepend('+');
    if (action->isCheckable() && !action->isChecked()) text.prepend('o');
    if (!action->isEnabled()) text.prepend('!');
    if (action->menu()) text += "[" + QString::fromStdString(Outline(*action->menu())) + "]";
    items << text;
  }
  return items.join(',').toStdString();
}

class Menus : public testing::Test {
 protected:
  // Only the pointer is kept, so the text must live as long as the body, as a literal does.
  Body Printing(const char* text) {
    return [text](Code& code) { code.Print(text); };
  }

  void AddNestedItems() {
    menu_.SubMenu("A", [&] {
      menu_.Item("1");
      menu_.SubMenu("B", [&] { menu_.Item("2"); });
    });
    menu_.Item("3");
  }

  // The built menu is a temporary that lasts until Outline has returned its text.
  std::string Built() { return Outline(MenuObject::Build(menu_.Id())->GetMenu()); }

  // The menu and the form are made from the program, so it has to be declared before them.
  ProgramBuilder program_;
  MenuHandle menu_ = Menu(program_, "menu");
  FormHandle form_ = Form(program_, "principal", "Mesa").OpenAtStart();
};

TEST_F(Menus, LevelsNestAndFlattenOnlyUnderASkin) {
  AddNestedItems();
  menu_.Menu().flags = MenuObject::kFlattensSubMenus;
  const test::Installation installation;
  test::Write_File(installation / "piel.ini", "ButtonFace=1,2,3\n");
  const test::LiveProgram app(installation, program_);

  // The skin is shared by the whole process, so one left by an earlier test is dropped first.
  Release_Skin_And_Fonts();
  EXPECT_EQ(Built(), "A[1,B[2]],3");
  Load_Skin("piel.ini");
  // Only the first level is flattened: A becomes a bold heading with its items indented by four
  // blanks, and B stays a sub-menu.
  EXPECT_EQ(Built(), "*A,    1,    B[2],3");
}

TEST_F(Menus, ConditionsAreEvaluatedEachTimeAndSeparatorsFollow) {
  const Expr on = program_.Variable(Int16("activo"));
  const CodeRef isOn = program_.Expression(on);
  menu_.Item("first").hideCondition = isOn;
  menu_.Separator();
  menu_.Item("check").checkCondition = isOn;
  menu_.Separator();
  menu_.Item("middle").hideCondition = isOn;
  menu_.Separator();
  menu_.Item("enable").enableCondition = isOn;
  menu_.Item("").dynamicCaption = program_.Expression(on + 10);
  menu_.Separator();
  menu_.Item("last").hideCondition = isOn;
  form_.OnKey(VK_F2, [&](Code& code) { code.Set(on, 1); });
  test::LiveProgram app(program_);

  const auto menu = MenuObject::Build(menu_.Id());
  EXPECT_EQ(Outline(menu->GetMenu()), "first,-,check,-,middle,-,!enable,10,-,last");
  app.Press(VK_F2);
  // With first, middle and last hidden, the separators at both ends vanish and the two around
  // middle become one. The same built menu is outlined twice, so the change comes from showing it
  // again.
  EXPECT_EQ(Outline(menu->GetMenu()), "+check,-,enable,11");
}

TEST_F(Menus, CaptionsFollowTheLanguageAndMayKeepAmpersands) {
  menu_.Item("").dynamicCaption =
      program_.Assemble({U8(kTextPiece), ZeroTerminated("Salir;Exit;")});
  menu_.Item("P&G").flags = MenuObject::kPlainAmpersands;
  const test::LiveProgram app(program_);

  Set_Language(Language::Spanish);
  // Qt shows a doubled ampersand as a plain one, where a single one would mark a shortcut letter.
  EXPECT_EQ(Built(), "Salir,P&&G");
  Set_Language(Language::Portuguese);
  EXPECT_EQ(Built(), "Exit,P&&G");
}

TEST_F(Menus, OneWithNothingToShowIsNoMenu) {
  menu_.Item("hidden").hideCondition = program_.Expression(1);
  form_.WithMenu(menu_);
  const test::LiveProgram app(program_);
  EXPECT_EQ(app.Form(form_).findChild<QMenuBar*>(), nullptr);
  // The identifier of a form names no menu, which also gives null.
  EXPECT_EQ(MenuObject::Build(form_.Id()), nullptr);
}

TEST_F(Menus, TheBarRunsTheChosenProcedureByMouseAndByKeys) {
  menu_.SubMenu("&Mesa", [&] {
    menu_.Item("&Comprar", Printing("compra"));
    menu_.Item("&Vender", Printing("venta"));
  });
  form_.WithMenu(menu_);
  test::LiveProgram app(program_);

  app.Click(*app.Form(form_).findChild<QMenuBar*>(), Point{10, 10});
  auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(open, nullptr);
  // The item's place is asked of the open menu, as it depends on the font and the style.
  const QPoint item = open->actionGeometry(open->actions()[0]).center();
  app.Click(*open, Point{item.x(), item.y()});
  EXPECT_THAT(app.TakePrinted(), ElementsAre("compra"));

  // Alt with the underlined letter opens the menu, and then the letter alone chooses the item.
  app.Press('M', test::kAlt);
  app.Press('V');
  EXPECT_THAT(app.TakePrinted(), ElementsAre("venta"));
}

TEST_F(Menus, APopUpHoldsItsProcedureUntilItIsAnswered) {
  menu_.Item("&Comprar", Printing("compra"));
  form_.OnKey(VK_F2, [&](Code& code) {
    ProcessObject(code, menu_);
    code.Print("sigue");
  });
  test::LiveProgram app(program_);

  app.Press(VK_F2);
  app.Press('C');
  // The order shows the wait: the item's procedure prints before the one that opened the menu goes
  // on. After Escape the latter goes on alone.
  EXPECT_THAT(app.TakePrinted(), ElementsAre("compra", "sigue"));
  app.Press(VK_F2);
  app.Press(VK_ESCAPE);
  EXPECT_THAT(app.TakePrinted(), ElementsAre("sigue"));
}

}  // namespace
}  // namespace kiv::builder
