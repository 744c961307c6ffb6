// Building a form's controls, and the size and place that it takes.
#include "kiv/forms/status_bar.h"
#include "kiv/forms/window_flags.h"
#include "kiv/look/skin.h"
#include "kiv/toolkit/qt_conversions.h"
#include "probes.h"

namespace kiv::builder {
namespace {

using namespace test;
using testing::ElementsAre;

// The form is 10 rows by 40 columns. It is built from the program, so the program has to be
// declared first.
class FormLayout : public testing::Test {
 protected:
  ProgramBuilder program;
  FormHandle form = Form(program, "principal", "Principal", 10, 40).OpenAtStart();
};

// Positions count from 1, so row 2, column 3 lies two cells across and one down. A probe without a
// size is 5 cells wide.
TEST_F(FormLayout, PlacesControlsByTheirCodesAndGrowsToHoldThem) {
  auto plain = form.Label(2, 3, "a");
  auto next = form.Label(2, 2, "b");
  // The column now counts from the end of the previous control: that one covers columns 3 to 7, so
  // column 2 after it starts 8 cells across.
  next.Attr().placeFlags |= kAfterPreviousControl;
  // Coordinates inside the box count from its corner: column 3 in a box at column 10 is column 12,
  // or 11 cells across. The box takes an id as well, which is why the later label has 805.
  auto boxed = form.GroupBox(4, 10, 3, 10, "Caja").Label(2, 3, "c");
  auto low = form.Label(12, 1, "d");
  auto corner = form.Label(FromFarEdge(1), PixelsFromFarEdge(50), "e");

  LiveProgram app(program, kWithProbes);
  Ventana& window = app.Form(form);
  const auto [width, height] = window.CellSize();
  EXPECT_EQ(app.Control(plain).Id(), 801);
  EXPECT_EQ(app.Control(low).Id(), 805);
  EXPECT_EQ(app.Widget(plain).pos(), QPoint(2 * width, height));
  EXPECT_EQ(app.Widget(next).x(), 8 * width);
  EXPECT_EQ(app.Widget(boxed).pos(), QPoint(11 * width, 4 * height));
  // The label on row 12 stretches the 10 rows to 12. The corner label is measured from the grown
  // size, so it ends up on the last row, and the status bar lies below it.
  EXPECT_EQ(window.UsableSize(), (Size{40 * width, 12 * height}));
  EXPECT_EQ(app.Widget(corner).pos(), QPoint(40 * width - 50, 11 * height));
  EXPECT_EQ(window.StatusBar()->y(), 12 * height);
  // Without a block the form has one fixed size.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
}

// The hidden page is left out altogether, so two of the three remain. Controls of a page are
// children of the container and start below its header.
TEST_F(FormLayout, OnlyTheCurrentPageOfATabContainerIsCreated) {
  auto tabs = form.Tabs(3, 5, 6, 30);
  auto first = tabs.Page("Uno").Label(1, 3, "a");
  HiddenIf(tabs.Page("Oculta"), 1);
  auto second = Labelled(tabs.Page("Dos").Label(1, 1, "b"), 7);

  LiveProgram app(program, kWithProbes);
  EXPECT_EQ(app.Control<TabsProbe>(tabs).pages.size(), 2u);
  EXPECT_EQ(app.Widget(first).parentWidget(), &app.Widget(tabs));
  EXPECT_EQ(app.Widget(first).pos(),
            QPoint(2 * app.Form(form).CellSize().width, TabsProbe::kHeaderHeight));
  EXPECT_FALSE(app.Control(second).IsCreated());

  // The control has its id before it has a window, so the range can be shown by number. Showing it
  // creates the control and binds label 7, and hiding it takes the binding away again.
  const int id = app.Control(second).Id();
  for (bool show : {true, false, true}) {
    app.Form(form).ShowControlRange(id, id, show);
    EXPECT_EQ(app.Widget(second).isVisible(), show);
    EXPECT_EQ(Find_Display_Binding(7) != nullptr, show);
  }
}

TEST_F(FormLayout, ABlockMakesItResizableInWholeRowsAndItsPlaceIsRemembered) {
  auto block = form.Part(ObjectKind::Block, 2, 2, FromFarEdge(1), FromFarEdge(1));
  // Both runs share this installation, which is what lets the second one find the place left by
  // the first.
  const Installation installation;
  Rect left;
  {
    LiveProgram app(installation, program, kWithProbes);
    Ventana& window = app.Form(form);
    // With rows of 20 pixels, a usable height of 311 is cut by 311 % 20 = 11, down to 300. The
    // status bar's height is added to the request because it is not part of the usable area.
    app.Control<Probe>(block).rowHeight = 20;
    app.Do([&] {
      window.move(123, 45);
      window.resize(500, 311 + window.GetStatusBarHeight());
    });
    ASSERT_TRUE(app.WaitUntil([&] { return window.UsableSize() == Size{500, 300}; }));
    EXPECT_EQ(app.Control(block).Bounds().right, 500 - window.CellSize().width);
    window.SaveGridAdjust(3, 10);
    // Taken after the size has settled. The inner scope then ends the first run before the second
    // one starts.
    left = window.WindowRect();
  }
  LiveProgram app(installation, program, kWithProbes);
  EXPECT_EQ(app.Form(form).WindowRect(), left);
  EXPECT_EQ(app.Form(form).GetGridAdjust(), (GridAdjust{3, 10}));
}

// SO-SE takes the bottom left corner of the control labelled 9 and opens the window down and to
// the right of it, so that corner becomes the window's top left. The placement has to be set
// before the window is displayed.
TEST_F(FormLayout, OpensBesideAControl) {
  auto anchor = Labelled(form.Label(3, 3, "a"), 9);
  auto popup = Form(program, "?", "Junto", 2, 10);
  LiveProgram app(program, kWithProbes);
  app.Do([&] {
    Window_Of(popup)->SetPlacement(
        {.kind = PlacementKind::Control, .compass = "SO-SE", .label = 9});
    Window_Of(popup)->Display();
  });
  const Rect reference = Screen_Rect_Of(app.Widget(anchor));
  EXPECT_EQ(app.Form(popup).WindowRect().TopLeft(), (Point{reference.left, reference.bottom}));
}

// The label covers 100 to 150. Going right, there are 40 pixels free from 60, none from 120 and
// the rest of the window from 200. Going left from 200 there are 50. The move would spoil these
// numbers if screen and window positions were mixed.
TEST_F(FormLayout, FreeSpaceDoesNotDependOnWhereTheFormIs) {
  form.Label(1, Pixels(101), "a").Attr().width = Pixels(50);
  LiveProgram app(program, kWithProbes);
  Ventana& window = app.Form(form);
  window.move(300, 100);
  EXPECT_EQ(window.FreeSpace(60, Side::Right), 40);
  EXPECT_EQ(window.FreeSpace(120, Side::Right), 0);
  EXPECT_EQ(window.FreeSpace(200, Side::Right), window.width() - 200);
  EXPECT_EQ(window.FreeSpace(200, Side::Left), 50);
}

// The two directions use opposite orders. The number given holds the first block in its lowest
// digit, 2 * 60 + 7 putting it on row 7 and the second on row 2, while the answer has the first
// block on top: 7 * 60 + 2.
TEST_F(FormLayout, RowsPackInBase60) {
  auto first = form.Part(ObjectKind::Block, 1, 1);
  auto second = form.Part(ObjectKind::Block, 5, 1);
  LiveProgram app(program, kWithProbes);
  EXPECT_EQ(app.Form(form).RowsAsNumber(2 * 60 + 7), 7 * 60 + 2);
  EXPECT_EQ(app.Control<Probe>(first).row, 7);
  EXPECT_EQ(app.Control<Probe>(second).row, 2);
}

TEST_F(FormLayout, AFramelessFormDrawsItsOwnRoundedBorder) {
  auto note = Form(program, "nota", "Nota", 3, 10);
  note.Attr().lookFlags |= window_flags::kFrameless;
  LiveProgram app(program);
  Open(app, note);
  Ventana& window = app.Form(note);
  window.SetFramelessLook({.border = Rgb(255, 0, 0), .cornerRadius = 16});
  const QImage image = app.Screenshot(window, "frameless");
  // Looks at the middle of the top edge because the corners are cut away by the mask.
  EXPECT_EQ(image.pixelColor(image.width() / 2, 0), QColor(255, 0, 0));
  EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));

  // A click on the main form minimizes this one.
  app.Click(app.Form(form));
  EXPECT_TRUE(window.isMinimized());
}

// Colours before the first section apply generally, and those in a section only where it is
// chosen: Noche by the configuration file, Alarma by the form's own skin expression. Names match
// in either case, spaces around values are ignored, and 300 is no colour component, so Window
// stays white.
TEST_F(FormLayout, SkinsOverrideTheSystemColours) {
  const Installation installation;
  Write_File(installation / "corvaneskin.cfg", "mesa.ini(Noche) \r\n");
  Write_File(installation / "mesa.ini",
             "Highlight=1,2,3\nOtro=4\nWindow=300,0,0\n[noche]\nbuttonface = 4, 5, "
             "6\n[Alarma]\nButtonFace=7,8,9\n");
  auto alarm = Form(program, "alarma", "Alarma").OpenAtStart();
  alarm.Attr().optionFlags |= window_flags::kHasSkin;
  alarm.Attr().skin = program.Expression("Alarma");

  // The file named here is never written, and the colours of the configured skin still apply.
  LiveProgram app(installation, program, {.arguments = {"QZSKIN=falta.ini"}});
  EXPECT_EQ(System_Colour(SystemColour::Highlight), Rgb(1, 2, 3));
  EXPECT_EQ(System_Colour(SystemColour::Window), Rgb(255, 255, 255));
  EXPECT_EQ(app.Form(form).palette().button().color(), QColor(4, 5, 6));
  EXPECT_EQ(app.Form(alarm).palette().button().color(), QColor(7, 8, 9));

  const int32_t generation = Skin_Generation();
  // Neither the file already in use nor a name with a stray parenthesis counts as a new skin, so
  // the generation stays as it was.
  for (const char* unchanged : {"mesa.ini", "Blue_Normal.ini)"}) Load_Skin(unchanged);
  EXPECT_EQ(Skin_Generation(), generation);
  Load_Skin("Blue_Normal.ini");
  EXPECT_GT(Skin_Generation(), generation);
}

}  // namespace
}  // namespace kiv::builder
