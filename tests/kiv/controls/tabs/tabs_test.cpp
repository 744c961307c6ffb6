// Tab containers: turning pages, the events of a page, and the fields on it.
#include "../field/entry_form.h"
#include "kiv/controls/tabs/tab_container.h"
#include "kiv/controls/tabs/tab_window.h"

namespace kiv::builder {
namespace {

// The form has two tab pages with one field each, and a button after them. Tests may still add
// controls, labels and keys, but must do so before they call Open.
class Tabs : public EntryForm {
 protected:
  Tabs() {
    // Retry runs while pinned is 0, and then the page can be left. Once F5 has made pinned true
    // the handler ends without Retry, and the page stays selected.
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

  // The order of these members matters: each initializer uses handles declared above it, and the
  // constructor body attaches its handlers when all of them exist.
  Expr pinned = program.Variable(Int32("fija"));
  FormHandle tabs = form.Tabs(1, 1, 6, 36);
  FormHandle first = tabs.Page("&Datos");
  // The picture takes any two digits but the range ends at 30, so 15 can be stored while 99 can be
  // typed and is then refused.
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
  // The second page has not been shown yet, so its field has no window until the tab is clicked.
  EXPECT_FALSE(app->Control(note).IsCreated());
  app->Screenshot(app->Form(form), "fichas");

  app->Type("15");
  ClickTab(1);
  EXPECT_THAT(app->TakePrinted(), ElementsAre("entra 2"));
  // Nothing but the click on the other tab has ended the entry, so turning the page is what stores
  // the 15.
  EXPECT_EQ(Stored(term), "15");
  EXPECT_FALSE(app->Widget(term).isVisible());
  EXPECT_TRUE(HasFocus(note));
  EXPECT_EQ(Shown(note), "ninguna");

  app->Press(VK_TAB, test::kControl);
  EXPECT_EQ(Page(), 0);
  app->Press('N', test::kAlt);
  EXPECT_EQ(Page(), 1);
}

// Click, Ctrl+Tab and Alt with the tab's letter are three separate ways to turn a page, and each
// has to respect the refusal. The second F5 clears pinned and the same click then works.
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
  // The term is the only field of its page, so Tab goes on to the button, and from there round to
  // the header. Right turns the page while the header has the focus, and Tab then enters the new
  // page.
  EXPECT_TRUE(app->Control(close).HasFocus());
  app->Press(VK_TAB);
  EXPECT_EQ(Focus_Window(), app->Control(tabs).Handle());
  app->Press(VK_RIGHT);
  EXPECT_EQ(Page(), 1);
  app->Press(VK_TAB);
  EXPECT_TRUE(HasFocus(note));
}

TEST_F(Tabs, ShiftTabLeavesFromThePagesStartAndComesBackToItsEnd) {
  // A second field makes the start and the end of the page differ. Going back from the first field
  // skips the header, and coming back from the button lands on this last one.
  const FieldHandle last = Entry(first, 3, 12, program.Variable(Text("otro", 4)));
  Open();
  app->Press(VK_TAB, test::kShift);
  EXPECT_TRUE(app->Control(close).HasFocus());
  app->Press(VK_TAB, test::kShift);
  EXPECT_TRUE(HasFocus(last));
}

TEST_F(Tabs, EveryPageCanBeNamedByItsLabel) {
  Labelled(first, 1);
  Labelled(second, 2);
  Labelled(tabs.TabStrip(), 3);
  form.OnKey(VK_F6, [](Code& code) { FocusLabel(code, 1); });
  form.OnKey(VK_F7, [](Code& code) { FocusLabel(code, 2); });
  Open();
  // F7 comes first because page 0 is already current after opening; asking for it at once would
  // prove nothing.
  app->Press(VK_F7);
  EXPECT_EQ(Page(), 1);
  app->Press(VK_F6);
  EXPECT_EQ(Page(), 0);
}

TEST_F(Tabs, PagesDrawTheirSequenceNumbersFromTheForm) {
  Open();
  const auto next = [&] { return Send_Message(app->Control(tabs).Handle(), VWM_CONTAINER_NUMBER); };
  EXPECT_NE(next(), next());
}

TEST_F(Tabs, TabsWithImagesWrapIntoRowsAboveThePage) {
  constexpr uint16_t kBitmapsInRowsOfFixedWidth = 0x0282;
  SaveImage("luz.bmp", Qt::green);
  tabs.TabStrip().Attr().lookFlags |= kBitmapsInRowsOfFixedWidth;
  first.Attr().image = program.Expression("luz");
  // With these there are five tabs, too many for one row, so the last one, index 4, must lie lower
  // than the first.
  for (const char* title : {"Vencimientos", "Garantías", "Historia"}) tabs.Page(title);
  Open();
  auto& window = app->Widget<Our_CTabCtrl>(tabs);
  const TabHeader& header = window.Header();
  EXPECT_EQ(header.AreaOf(0).width(), header.AreaOf(2).width());
  EXPECT_GT(header.AreaOf(4).top(), header.AreaOf(0).top());
  EXPECT_GE(app->Widget(term).y(), header.Height());

  const QImage shot = app->Screenshot(window, "fichas-en-filas");
  bool showsImage = false;
  // One line of pixels through the middle of the first tab is enough to find the image, which is
  // plain green.
  for (int x = 0; x < header.AreaOf(0).right(); ++x) {
    showsImage |= shot.pixelColor(x, header.AreaOf(0).center().y()) == Qt::green;
  }
  EXPECT_TRUE(showsImage);
}

}  // namespace
}  // namespace kiv::builder
