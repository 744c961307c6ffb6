/*
 * Checks how labels get their text, width, colours and visibility, and how they answer messages,
 * clicks and effect steps. The tests share a fixture that collects items, labels and key
 * procedures in one program and then starts it. After that they act through keys, clicks or window
 * messages and read the label's window again. What the program itself prints shows which of its
 * procedures ran.
 */
#include "kiv/controls/label/label.h"

#include <gmock/gmock.h>

#include "builder/styles.h"
#include "builder/window_statements.h"
#include "kiv/controls/label/label_flags.h"
#include "kiv/controls/label/label_window.h"
#include "kiv/look/named_font.h"
#include "kiv/look/text_measure.h"
#include "qz/interpreter/fields/field_item.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using namespace label_flags;
using testing::ElementsAre;

constexpr int kRed = RgbValue(200, 0, 0);
constexpr int kGreen = RgbValue(0, 200, 0);

// Members are built in the order declared: form_ needs program_, and app_ runs what both describe.
// Until Start, app_ is empty, so Window and Shown may be called only after it, while labels, keys
// and first values are set up before it.
class Labels : public testing::Test {
 protected:
  // A variable with its first value.
  Expr Holding(const Item& item, const Expr& value) {
    const Expr variable = program_.Variable(item);
    // Start code sets the value, so it is in place when the form first shows its labels.
    program_.Start([&](Code& code) { code.Set(variable, value); });
    return variable;
  }

  // F2 stores the value and refreshes the form.
  void OnF2Set(const Expr& variable, const Expr& value) {
    form_.OnKey(VK_F2, [&](Code& code) {
      // The value is evaluated at each press, so an expression such as !hidden toggles the
      // variable.
      code.Set(variable, value);
      Refresh(code, form_);
    });
  }

  test::LiveProgram& Start(const test::LiveOptions& options = {}) {
    return app_.emplace(program_, options);
  }
  Our_CStatic& Window(const ObjectHandle& label) { return app_->Widget<Our_CStatic>(label); }
  std::string Shown(const ObjectHandle& label) {
    return Window(label).text().trimmed().toStdString();
  }

  ProgramBuilder program_;
  FormHandle form_ = Form(program_, "principal", "Rótulos", 14, 50).OpenAtStart();
  std::optional<test::LiveProgram> app_;
};

TEST(LabelText, LosesOnlyZerosAmongItsDecimals) {
  // A limit of 0 sets no bound, while 1 and 2 take at most that many zeros: 12.00 becomes 12.0
  // with 1, and 12 with 2, where the bare point goes too. The zeros of 1200 follow no point and
  // stay.
  const struct {
    std::string_view text;
    int limit;
    std::string_view expected;
  } cases[] = {{"12.500", 0, "12.5"}, {"120.000", 0, "120"},   {"12.00", 1, "12.0"},
               {"1200", 0, "1200"},   {"12.50", 512, "12.50"}, {"12.00", 2, "12"}};
  for (const auto& each : cases) {
    EXPECT_EQ(Trim_Decimal_Zeros(each.text, '.', each.limit), each.expected);
  }
}

TEST_F(Labels, APictureKeepsTheZerosAfterItsThousandsSeparator) {
  auto trimmed = [&](int row, const Item& item, const Expr& value) {
    const ObjectHandle label = form_.Value(row, 2, Holding(item, value));
    label.Item().listFlags |= kTrimsZeros;
    return label;
  };
  auto pictured = [&](int row, const char* picture, const Expr& value) {
    const ObjectHandle label = trimmed(row, Decimal("v" + std::to_string(row), 5, 2), value);
    label.Item().inputFlags |= field::kHasPicture;
    label.Item().checkFlags |= field::kHasSeparators;
    label.Item().picture = program_.Expression(picture);
    // The first character is the decimal separator and the second the thousands one, so 1000 under
    // 9,999 reads 1.000. Those zeros follow a point that is not the decimal separator and must
    // stay, while 1.000,50 loses its last zero.
    label.Item().separators = program_.Expression(",.'");
    return label;
  };
  const auto whole = pictured(1, "9,999", 1000);
  const auto decimals = pictured(2, "9,999.00", 1000.5);
  const auto plain = trimmed(3, Decimal("llano", 5, 3), 12.5);
  // An empty picture formats nothing, so the text keeps its own point.
  const auto unformatted = pictured(4, "", 12.5);
  Start();
  EXPECT_EQ(Shown(whole), "1.000");
  EXPECT_EQ(Shown(decimals), "1.000,5");
  EXPECT_EQ(Shown(plain), "12.5");
  EXPECT_EQ(Shown(unformatted), "12.5");
}

TEST_F(Labels, AreSizedByTheirTextOrTheirData) {
  const auto literal = form_.Label(1, 2, "&Precio  ");
  const auto markup = form_.Label(2, 2, "<b>P&G</b>");
  markup.Item().listFlags |= kPlainAmpersands;
  const auto number = form_.Value(3, 2, Holding(UnsignedDecimal("monto", 6), 12));
  const auto fixed = form_.Label(4, 2, "x");
  fixed.Item().inputFlags |= kFixedCount;
  fixed.Item().width = 8;
  const auto framed = form_.Value(6, 2, Holding(Text("nombre", 10), "Ana"));
  const auto unbounded = form_.Value(8, 2, Holding(Text("glosa", 120), "Ana"));
  for (const auto& label : {framed, unbounded}) label.Item().displayFlags |= kFramed;
  const auto anchored = form_.Label(10, 0, "fin").At(10, Pixels(101), 0, Pixels(39));
  anchored.Attr().alignmentFlags = static_cast<int>(LabelAlignment::Right) << kAnchorShift;
  const auto price =
      form_.Value(12, 2, Holding(Decimal("precio", 5, 2), 12.5)).At(12, 2, 0, Pixels(80));
  price.Item().displayFlags |= kFramed;
  // A marked "&" takes no room and a plain one that of two; zeros trimmed away keep theirs.
  const auto marked = form_.Label(13, 2, "&Precio");
  const auto plainAmpersand = form_.Label(13, 20, "P&G");
  plainAmpersand.Item().listFlags |= kPlainAmpersands;
  const auto trimmedLiteral = form_.Label(13, 30, "12.500");
  trimmedLiteral.Item().listFlags |= kTrimsZeros;
  for (const auto& label : {marked, plainAmpersand, trimmedLiteral}) {
    label.Item().displayFlags |= kFramed;
  }
  test::LiveProgram& app = Start();
  app.Screenshot(app.Form(form_), "labels");

  const NamedFont& font = *Get_Style_Font("", "");
  // Neither the mnemonic's mark nor the trailing blanks are measured.
  EXPECT_EQ(Window(literal).width(), Text_Width(font.font, "Precio") + 2);
  EXPECT_EQ(Window(literal).Mnemonic(), 'P');
  EXPECT_EQ(Window(markup).width(), Text_Width(font.font, "<b>P&G</b>") + 2);
  EXPECT_EQ(Window(markup).Mnemonic(), 0);
  // The item's size counts and not its value: 12 gets the room of 6 digits.
  EXPECT_EQ(Window(number).width(), 6 * font.digitWidth + 1);
  EXPECT_EQ(Evaluate_Label_Text(app.Control(number).GetDefinition()).alignment,
            LabelAlignment::Right);
  EXPECT_EQ(Window(fixed).width(), 8 * font.letterWidth + 1);
  EXPECT_EQ(Window(framed).width(), 10 * font.letterWidth + 6);
  // For an item of 120 letters the text shown is measured instead.
  EXPECT_EQ(Window(unbounded).width(), Text_Width(font.font, "Ana") + 6);
  EXPECT_EQ(Window(anchored).width(), 40);
  // Anchored at the right, the label ends at the left bound that the form gave it.
  EXPECT_EQ(Window(anchored).x() + 40, app.Control(anchored).Bounds().left);
  // Its point takes less room than a digit, even in a width that the form gives.
  EXPECT_EQ(Window(price).width(),
            80 + 6 - (Window(price).fontMetrics().averageCharWidth() / 2 + 1));
  // These widths count letters: Precio has 6, P&G counts as 4, and 12.500 keeps 6 though it shows
  // 12.5.
  EXPECT_EQ(Window(marked).width(), 6 * font.letterWidth + 6);
  EXPECT_EQ(Window(plainAmpersand).width(), 4 * font.letterWidth + 6);
  EXPECT_EQ(Shown(trimmedLiteral), "12.5");
  EXPECT_EQ(Window(trimmedLiteral).width(), 6 * font.letterWidth + 6);
}

TEST_F(Labels, HiddenOnesRunNothingAndTakeTheNextWithThem) {
  const Expr hidden = Holding(Int16("oculto"), 1);
  const auto label = HiddenIf(form_.Label(1, 2, "Aviso"), hidden);
  // Prints at each display of the label, so the number of lines printed tells whether the
  // procedure ran.
  Before(label, Phase::Display, [](Code& code) { code.Print("antes"); });
  const auto follower = form_.Label(2, 2, "Detalle");
  follower.Item().displayFlags |= kHiddenWithPrevious;
  OnF2Set(hidden, !hidden);
  test::LiveProgram& app = Start();

  // F2 at the end of each pass toggles the variable for the next one. TakePrinted has to empty the
  // list, as the third pass expects nothing after the second printed a line.
  for (bool shows : {false, true, false}) {
    EXPECT_EQ(Window(label).isVisible(), shows);
    EXPECT_EQ(Window(follower).isVisible(), shows);
    EXPECT_EQ(Shown(label), shows ? "Aviso" : "");
    EXPECT_EQ(app.TakePrinted().size(), shows ? 1 : 0);
    app.Press(VK_F2);
  }
}

TEST_F(Labels, ADisplayProcedureMayCloseTheForm) {
  const FormHandle doomed = Form(program_, "fugaz", "Fugaz");
  const Expr closes = program_.Variable(Int16("cierra"));
  // This closes the form in the midst of displaying it, with the second label still to come.
  Before(doomed.Label(1, 1, "a"), Phase::Display,
         [&](Code& code) { code.If(closes, [&] { CloseForm(code, doomed, true); }); });
  doomed.Label(2, 1, "b");
  form_.OnKey(VK_F2, [&](Code& code) {
    Display(code, doomed);
    // The first display ran with the variable at 0 and left the form open. Now the refresh closes
    // it, and the last display closes it while it is being shown; the procedure must go on after
    // both to print.
    code.Set(closes, 1);
    Refresh(code, doomed);
    Display(code, doomed);
    code.Print("sigue");
  });
  test::LiveProgram& app = Start();
  app.Press(VK_F2);
  EXPECT_THAT(app.Printed(), ElementsAre("sigue"));
}

TEST_F(Labels, ColoursFollowTheDataAndChangesBlinkAndFade) {
  const Expr price = Holding(Decimal("precio", 2, 2), 10.5);
  const auto label = form_.Value(1, 2, price);
  // 10.5 is below the bound and 10.75 above it, so F2 also turns the text from red to green.
  Coloured(label, {ColoursIf(price > 10.6, {RawColour(kGreen)}, {RawColour(kRed)})});
  label.Item().stepFlags |= kHighlightsChanges | kFlashesChanges;
  label.Item().highlightStyle = Style(program_, {RawColour(0), RawColour(kGreen)});
  label.Item().flashStyle = Style(program_, {RawColour(kRed)});
  OnF2Set(price, 10.75);
  test::LiveProgram& app = Start({.arguments = {"QZ_HL_FLASH_TIME=600", "QZDUR=600", "QZPARAB=4"}});
  Our_CStatic& window = Window(label);
  EXPECT_EQ(window.ShownColours(), (ColourPair{kRed, kColourTransparent}));
  EXPECT_EQ(window.ShownChange(), nullptr);

  app.Press(VK_F2);
  ASSERT_TRUE(app.WaitUntil([&] { return window.ShownColours() == ColourPair{kGreen, kRed}; }));
  // Neither painting nor a redisplay with the same text advances the blink.
  app.Press(VK_F2);
  for (int i = 0; i < 2; ++i) {
    const QImage picture = app.Screenshot(window);
    // The changed digits stand at the right end on the highlight's green, while the left end shows
    // the flash's red.
    EXPECT_EQ(picture.pixelColor(picture.width() - 2, 0), QColor(0, 200, 0));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(200, 0, 0));
  }
  // 10.50 became 10.75, so just the last two digits count as changed.
  EXPECT_EQ(window.ShownChange()->changed, "75");
  // One tick ends the highlight; posting it by hand spares the test a wait for the timer.
  app.Do([&] { Post_Timer_Tick(window.Handle(), ChangeHighlight::kTimer); });
  EXPECT_EQ(window.ShownChange(), nullptr);
}

TEST_F(Labels, MessagesMoveAndResizeThemAndPathsAreFittedAgain) {
  const auto label = form_.Label(2, 2, "D:\\datos\\programas\\largo").At(2, 2, 3, 40);
  label.Item().displayFlags |= kMultiLine;
  test::LiveProgram& app = Start();
  Our_CStatic& window = Window(label);
  EXPECT_EQ(window.text().count('\n'), 0);

  const QPoint before = window.pos();
  // Positions in the message count from 1, so 121 puts the window at 120, and -1 leaves the other
  // coordinate as it is.
  Send_Message(window.Handle(), VWM_SET_POSITION, 121, -1);
  Send_Message(window.Handle(), VWM_SET_SIZE, 60, -1);
  EXPECT_EQ(window.pos(), QPoint(120, before.y()));
  EXPECT_EQ(window.width(), 60);
  EXPECT_EQ(window.text().count('\n'), 2);

  app.Do([&] { Send_Message(window.Handle(), VWM_REFRESH_LABEL); });
  // A refresh keeps the place that the message set but fits the path on one line again.
  EXPECT_EQ(window.x(), 120);
  EXPECT_EQ(window.text().count('\n'), 0);
}

TEST_F(Labels, OnlyAFramedOneWithATipSwallowsClicks) {
  const auto plain = form_.Label(1, 2, "llano");
  const auto clickable = form_.Label(3, 2, "marco");
  clickable.Item().displayFlags |= kFramed;
  clickable.Item().inputFlags |= kHasTip;
  form_.OnKey(WM_LBUTTONDOWN, [](Code& code) { code.Print("clic"); });
  test::LiveProgram& app = Start();

  app.Click(Window(clickable));
  EXPECT_THAT(app.TakePrinted(), ElementsAre());
  app.Click(Window(plain));
  EXPECT_THAT(app.TakePrinted(), ElementsAre("clic"));
}

TEST_F(Labels, EffectsAreScheduledWhileEnabledAndColourThem) {
  class Inverting : public RunningEffect {
   public:
    bool HasColourMode() const override { return true; }
    EffectColours Colours() const override { return {.given = true, .text = kGreen, .back = kRed}; }
    CachedImage CurrentImage() const override { return nullptr; }
    void StepHandled() override {}
  };
  // Being static, it can be written by the hooks' lambdas without a capture. It holds just the
  // last hook called.
  static std::string calls;
  const Expr enabled = Holding(Int16("activo"), 1);
  const auto label = EnabledIf(form_.Label(1, 2, "Alerta"), enabled);
  label.Item().listFlags |= kHasEffects;
  OnF2Set(enabled, 0);
  test::LiveProgram& app = Start({.beforeStart = [] {
    // The hooks must be in place before the start, because the label schedules its effects when it
    // is first shown.
    Effect_Hooks() = {.conditionHolds = [](const CodeRef&) { return true; },
                      .schedule = [](auto&&...) { calls = "scheduled"; },
                      .restartWindow = [](WindowHandle) { calls = "stopped"; },
                      .removeWindow = [](WindowHandle) { calls = "removed"; }};
  }});
  EXPECT_EQ(calls, "scheduled");

  // A step that carries a bare number in place of an effect is answered with 0.
  EXPECT_EQ(Send_Message(Window(label).Handle(), VWM_EFECTO_STEP, 0x1234), 0);
  Message step{.number = VWM_EFECTO_STEP, .payload = RunningEffectPtr(new Inverting)};
  app.Do([&] { Send_Message(Window(label).Handle(), step); });
  EXPECT_EQ(Window(label).ShownColours(), (ColourPair{kGreen, kRed}));

  app.Press(VK_F2);
  // Disabling the label stops its effects, and finishing the program removes them.
  EXPECT_EQ(calls, "stopped");
  app.Finish();
  EXPECT_EQ(calls, "removed");
}

}  // namespace
}  // namespace kiv::builder
