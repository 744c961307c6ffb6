// Tab containers: turning pages, the events of a page, and the fields on it.
#include "../field/entry_form.h"
#include "kiv/controls/tabs/tab_container.h"
#include "kiv/controls/tabs/tab_window.h"

namespace kiv::builder {
namespace {

class Tabs : public EntryForm {
 protected:
  Tabs() {
    first.OnKey(kEventClose,
                [&](Code& code) { code.If(!pinned, [&] { code.Emit(Opcode::Retry); }); });
    first.OnKey(kEventFocusIn, Printing("entra 1"));
    second.OnKey(kEventFocusIn, Printing("entra 2"));
    form.OnKey(VK_F5, [&](Code& code) { code.Set(pinned, !pinned); });
  }

  size_t Page() { return app->Control<CVentanaControlFichero>(tabs).CurrentPage(); }
  void ClickTab(size_t page) {
    auto& window = app->Widget<Our_CTabCtrl>(tabs);
    const QPoint centre = window.Header().AreaOf(page).center();
    app->Click(window, Point{centre.x(), centre.y()});
  }
  static FieldHandle FieldOn(const FormHandle& page, std::string_view label, const Expr& variable) {
    page.Label(2, 2, label);
    return Entry(page, 2, 12, variable);
  }

  Expr pinned = program.Variable(Int32("fija"));
  FormHandle tabs = form.Tabs(1, 1, 6, 36);
  FormHandle first = tabs.Page("&Datos");
  FieldHandle term =
      FieldOn(first, "Plazo", Variable(Int32("plazo"), 2)).Picture("99").Between(0, 30);
  FormHandle second = tabs.Page("&Notas");
  FieldHandle note = FieldOn(second, "Nota", Variable(Text("nota", 12), "ninguna"));
  ObjectHandle close = form.Button(8, 2, "Cerrar");
};

TEST_F(Tabs, APageShowsOnlyItsOwnControlsAndStoresThemWhenLeft) {
  Open();
  EXPECT_THAT(app->TakePrinted(), ElementsAre("entra 1"));
  EXPECT_TRUE(HasFocus(term));
  EXPECT_FALSE(app->Control(note).IsCreated());
  app->Screenshot(app->Form(form), "fichas");

  app->Type("15");
  ClickTab(1);
  EXPECT_THAT(app->TakePrinted(), ElementsAre("entra 2"));
  EXPECT_EQ(Stored(term), "15");
  EXPECT_FALSE(app->Widget(term).isVisible());
  EXPECT_TRUE(HasFocus(note));
  EXPECT_EQ(Shown(note), "ninguna");

  app->Press(VK_TAB, test::kControl);
  EXPECT_EQ(Page(), 0);
  app->Press('N', test::kAlt);
  EXPECT_EQ(Page(), 1);
}

TEST_F(Tabs, APageThatRefusesToBeLeftStaysSelected) {
  Open();
  app->Press(VK_F5);
  ClickTab(1);
  app->Press(VK_TAB, test::kControl);
  app->Press('N', test::kAlt);
  EXPECT_EQ(Page(), 0);
  EXPECT_TRUE(app->Widget(term).isVisible());

  app->Press(VK_F5);
  ClickTab(1);
  EXPECT_EQ(Page(), 1);
}

TEST_F(Tabs, AFieldThatRefusesHoldsItsPage) {
  Open();
  app->Type("99");
  ClickTab(1);
  EXPECT_EQ(Page(), 0);
  EXPECT_TRUE(HasFocus(term));
}

TEST_F(Tabs, TabPassesThroughTheHeaderAndTheCurrentPage) {
  Open();
  app->Press(VK_TAB);
  EXPECT_TRUE(app->Control(close).HasFocus());
  app->Press(VK_TAB);
  EXPECT_EQ(Focus_Window(), app->Control(tabs).Handle());
  app->Press(VK_RIGHT);
  EXPECT_EQ(Page(), 1);
  app->Press(VK_TAB);
  EXPECT_TRUE(HasFocus(note));
}

}  // namespace
}  // namespace kiv::builder
