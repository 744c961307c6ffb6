/*
 * Checks where colours come from and how they change: scheme records in a file, style code that
 * fills a list of colour requests, the fallbacks behind it, tints, and the highlights and
 * animations that vary with time. Several tests share the scheme that With_Night_Scheme writes and
 * loads in the program's start code, so they ask for colours after a LiveProgram has been made.
 * The tests of fallbacks, tints, blinking and curves need no program.
 */
#include <gmock/gmock.h>

#include "builder/styles.h"
#include "builder/window_statements.h"
#include "kiv/look/change_highlight.h"
#include "kiv/look/colour_animation.h"
#include "kiv/look/colour_tints.h"
#include "kiv/look/style_code.h"
#include "qz/base/manual_clock.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr int kRed = RgbValue(200, 0, 0);
constexpr int kGreen = RgbValue(0, 200, 0);
constexpr int kBlue = RgbValue(0, 0, 200);
constexpr int kOwnElement = 700;
constexpr int kLineElement = 701;

// Its scheme "NOCHE" is loaded: literals are red on blue, and kOwnElement green on red.
void With_Night_Scheme(ProgramBuilder& program) {
  const FileHandle schemes = SchemeFile(program);
  program.Start([&](Code& code) {
    code.Open(schemes);
    WriteSchemeColours(code, schemes, "NOCHE", scheme::kLiteral, kRed, kBlue);
    WriteSchemeColours(code, schemes, "NOCHE", kOwnElement, kGreen, kRed);
    // This record and the next must be passed over: one has an element number that isn't loaded,
    // the other a scheme whose name merely begins with NOCHE.
    WriteSchemeColours(code, schemes, "NOCHE", 2000, kGreen, kRed);
    WriteSchemeColours(code, schemes, "NOCHE2", scheme::kButton, kGreen, kRed);
    code.Write(schemes, {"NOCHE", "E", "", kLineElement, "L", "P", 0xFF0000, kRed, 2, 3});
    // Unlike the record above it has "O" in its sixth field, and its colour and line are not taken
    // over.
    code.Write(schemes, {"NOCHE", "E", "", scheme::kGridHeaderLines, "L", "O", kRed, kRed, 2, 1});
    UseScheme(code, "NOCHE");
  });
  Form(program, "principal", "Colores").OpenAtStart();
}

TEST(ColourScheme, LoadsOnlyItsOwnRecords) {
  ProgramBuilder program;
  With_Night_Scheme(program);
  const test::LiveProgram app(program);

  EXPECT_EQ(Scheme_Color_Value(scheme::kLiteral, ColourVariant::Second), kBlue);
  // The record's last two fields, 2 and 3, stand above the colour: 0x23, then FF0000.
  EXPECT_EQ(Scheme_Color_Value(kLineElement, ColourVariant::First), 0x23FF0000);
  for (int undefined : {0, 2000, +scheme::kButton, +scheme::kGridHeaderLines}) {
    EXPECT_EQ(Scheme_Color_Value(undefined, ColourVariant::First), kColourUndefined) << undefined;
  }

  LineAttribute line;
  EXPECT_FALSE(Scheme_Line_Style(line, 900, ColourVariant::First));
  // The style is found although the element has no colour of its own, and it isn't the record's
  // kRed, 2 and 1. An element without any record, such as 900, gives false.
  EXPECT_TRUE(Scheme_Line_Style(line, scheme::kGridHeaderLines, ColourVariant::Second));
  EXPECT_EQ(line, (LineAttribute{System_Colour(SystemColour::ButtonShadow), 9, 1}));
}

TEST(ColourScheme, CompletesItsFileOnceAndKeepsWhatIsThere) {
  ProgramBuilder program;
  const FileHandle schemes = SchemeFile(program);
  const Expr count = program.Variable(Int32("cuenta"));
  program.Start([&](Code& code) {
    code.Open(schemes);
    WriteSchemeColours(code, schemes, "NOCHE", scheme::kLiteral, kRed, kBlue);
    UseScheme(code, "NOCHE");
    // The second call must add nothing, or the count would pass 106.
    UseScheme(code, "NOCHE");
    code.ForEachRecord(schemes, [&] { code.Increment(count); });
    code.Print(count);
    code.Print(schemes["descripcion"].In(schemes.Key().Equal({"DEFAULT", 53})));
    // The record written before UseScheme keeps its "P", so completing the file doesn't overwrite
    // it. The DEFAULT record printed before it was added by the completion, as the program writes
    // none.
    code.Print(schemes["origen"].In(schemes.Key().Equal({"NOCHE", +scheme::kLiteral})));
  });
  EXPECT_THAT(test::Printed(program), ElementsAre("106", "Modified Field", "P"));
}

TEST(StyleCode, FillsRequestsInOrderThenFromTheScheme) {
  ProgramBuilder program;
  With_Night_Scheme(program);
  const Expr zero = program.Variable(Int32("cero"));
  // Two requests, text then background, take the operands in turn, and what is left open comes
  // from kLiteral: red on blue. NoColour uses up a request without filling it. A lone colour in
  // the chosen branch of ColoursIf leaves the background to the scheme, not to the other branch.
  // Operands after 15 and an element count just for requests of that element, so 5, given for
  // kButton, is skipped and 6 is used. The values with 0xA and 0xB on top pick the first and
  // second colour of the element.
  const struct {
    Operands code;
    ColourPair expected;
  } cases[] = {
      {{}, {kRed, kBlue}},
      {{RawColour(kGreen)}, {kGreen, kBlue}},
      {{NoColour(), U8(11)}, {kRed, kColourTransparent}},
      {{SchemeColours(kOwnElement)}, {kGreen, kRed}},
      {{U8(7), Sized({kOwnElement})}, {kRed, kBlue}},
      {{RawColour(static_cast<int32_t>(0xA0000000 + kOwnElement)),
        RawColour(static_cast<int32_t>(0xB0000000 + kOwnElement))},
       {kGreen, kRed}},
      {{ColoursIf(zero == 0, {RawColour(5)}, {RawColour(6), RawColour(7)})}, {5, kBlue}},
      {{ColoursIf(zero == 1, {RawColour(5), NoColour()}, {RawColour(6), RawColour(7)})}, {6, 7}},
      {{U8(15), U8(scheme::kButton), RawColour(5), U8(15), U8(scheme::kLiteral), NoColour(),
        RawColour(6)},
       {kRed, 6}},
      {{U8(9), U16(5000)}, {kRed, kBlue}},  // a length beyond the end
  };
  std::vector<CodeRef> styles;
  for (const auto& each : cases) styles.push_back(Style(program, each.code));
  test::LiveProgram app(program);

  // Fresh colours and requests for each case, so that nothing filled by one style can pass for the
  // result of the next.
  for (size_t i = 0; i < styles.size(); ++i) {
    ColourPair colours;
    ColorRequestList requests;
    Request_Pair(requests, colours, scheme::kLiteral, SystemColour::WindowText,
                 SystemColour::Window);
    app.Do([&] { Resolve_Style(styles[i], requests); });
    EXPECT_EQ(colours, cases[i].expected) << "case " << i;
  }
}

TEST(StyleCode, ListsAndLinesLeaveTheCursorBehindThem) {
  constexpr int kNext = 42;
  ProgramBuilder program;
  With_Night_Scheme(program);
  const CodeRef code =
      program.Assemble({U8(9), kGreen, U8(9), kBlue, U8(kEndOfList), U8(7), Sized({kLineElement}),
                        NoColour(), U8(20), Sized({1}), U8(kNext)});
  const test::LiveProgram app(program);

  // One cursor runs through the whole code, so an operand read too short or too long spoils every
  // read after it.
  CodeCursor cursor(code);
  ColourPair colours;
  ColorRequestList requests;
  // With no scheme element and no system colour to fall back on, both colours must come from the
  // list itself.
  Request_Pair(requests, colours, scheme::kNone, SystemColour::None, SystemColour::None);
  Resolve_Colour_List(cursor, requests);
  EXPECT_EQ(colours, (ColourPair{kGreen, kBlue}));
  EXPECT_EQ(Parse_Colour_Operand(cursor).line, (LineAttribute{kRed, 2, 3}));
  // NoColour read as a line gives one without a pen.
  EXPECT_EQ(Parse_Colour_Operand(cursor).line, (LineAttribute{0, LineAttribute::kNoPen, 1}));
  // This operand yields nothing usable, yet the cursor must pass its sized part, or kNext would
  // not be the next byte.
  EXPECT_FALSE(Parse_Colour_Operand(cursor).Ok());
  EXPECT_EQ(cursor.U8(), kNext);
}

TEST(ColourRequests, FallBackToTheContainerThenTheSystem) {
  ColourTable table;
  table.At(ColourVariant::First, scheme::kButton) = {kGreen, 0};
  table.At(ColourVariant::First, scheme::kField) = {kGreen, 1};
  std::array<Colour, 4> colours{};
  std::array<int32_t, 4> statuses{};
  constexpr auto kFirst = ColourVariant::First;
  // The style is empty, so the table and the system colours decide. Status 2 goes with the kButton
  // entry, 3 with requests that got past the table: kField, whose entry has 1 as its second value,
  // takes the system's highlight, and kGrid, with neither entry nor system colour, ends as 1. The
  // last request finds the same kButton entry as the first but, with true at its end, gets 1 and
  // not kGreen.
  Resolve_Style({},
                {{SystemColour::Highlight, scheme::kButton, kFirst, &colours[0], &statuses[0]},
                 {SystemColour::Highlight, scheme::kField, kFirst, &colours[1], &statuses[1]},
                 {SystemColour::None, scheme::kGrid, kFirst, &colours[2], &statuses[2]},
                 {SystemColour::Window, scheme::kButton, kFirst, &colours[3], &statuses[3], true}},
                &table);
  EXPECT_THAT(colours, ElementsAre(kGreen, System_Colour(SystemColour::Highlight), 1, 1));
  EXPECT_THAT(statuses, ElementsAre(2, 3, 3, 2));
}

TEST(ColourTints, TakeFromTheOtherChannelsWhatDoesNotFit) {
  // The numbers follow from red less 8 and blue more 8. White gives 247, 255, 263; the 8 too many
  // come off red and green. In the next line red falls to -5, and the missing 5 go to blue: 100 +
  // 8 + 5 = 113.
  EXPECT_EQ(Colour_Shift_Cool(Rgb(255, 255, 255)), Rgb(239, 247, 255));
  EXPECT_EQ(Colour_Shift_Cool(Rgb(3, 255, 100)), Rgb(0, 255, 113));
  // Red and green gain 96. Here red reaches 296, and the 41 too many come off the others: 196 - 41
  // = 155 and 50 - 41 = 9. Nothing goes below 0, as the last case shows.
  EXPECT_EQ(Colour_Shift_Light(Rgb(200, 100, 50)), Rgb(255, 155, 9));
  EXPECT_EQ(Colour_Shift_Light(Rgb(10, 20, 30)), Rgb(106, 116, 30));
  EXPECT_EQ(Colour_Shift_Light(Rgb(255, 0, 50)), Rgb(255, 0, 0));
}

TEST(ChangeHighlight, SplitsTheTextAndChoosesItsDirection) {
  ProgramBuilder program;
  Form(program, "principal", "Colores").OpenAtStart();
  // The first colour is for a rise, the third for a fall; the background is left open and comes
  // from the pair given to Setup.
  const CodeRef style = Style(program, {RawColour(kGreen), NoColour(), RawColour(kRed)});
  const test::LiveProgram app(program);

  // Numbers are compared by value: 9.5 is a fall from 10.50 though "9" sorts above "1", and "- 3"
  // is one from "- 2" despite the blank after the sign. Other texts compare as text. An empty text
  // ranks below any number here, even -5.
  const struct {
    std::string_view before, after, changed;
    Colour text;
  } cases[] = {
      {"10.50", "10.75", "75", kGreen}, {"10.50", "9.5", "9.5", kRed}, {"- 2", "- 3", "3", kRed},
      {"ABC", "ABD", "D", kGreen},      {"5", "", "", kRed},           {"", "-5", "-5", kGreen}};
  for (const auto& each : cases) {
    ChangeHighlight highlight;
    highlight.Setup(style, WindowHandle::None, {0, kBlue});
    // The first text has nothing to be compared with, so it isn't a change.
    EXPECT_FALSE(highlight.Update(each.before));
    ASSERT_TRUE(highlight.Update(each.after));
    EXPECT_EQ(highlight.Shown()->changed, each.changed);
    EXPECT_EQ(highlight.Shown()->colours, (ColourPair{each.text, kBlue})) << each.after;
  }
}

TEST(ChangeHighlight, BlinksUntilADarkHalfAfterItsLapse) {
  ManualClock clock(1'000'000);
  ChangeHighlight highlight;
  highlight.Setup({}, WindowHandle::None, {kRed, kBlue});
  highlight.Update("1");
  std::string seen;
  // Update tells whether the highlight is lit now, and repeating "2" doesn't start it afresh. It
  // is lit at 0, 1, 2 and 3 seconds and dark between; at 4 seconds it has ended and stays dark.
  for (int tick = 0; tick < 10; ++tick, clock.Advance(500ms)) {
    seen += highlight.Update("2") ? '#' : '.';
  }
  EXPECT_EQ(seen, "#.#.#.#...");
  EXPECT_FALSE(highlight.IsActive());
}

TEST(ColourAnimation, FollowsItsCurve) {
  const struct {
    AnimationCurve curve;
    // The flashes start at the target, reach the first colour after one duration and are back
    // after two. SmoothStop has covered three quarters at half time: 200 - 75 = 125. Discrete
    // jumps at the end, and an unknown curve gives the target throughout.
    std::array<int, 4> reds;  // at 0, 0.5, 1 and 2 durations, from 200 to 100
  } cases[] = {{AnimationCurve::Linear, {200, 150, 100, 100}},
               {AnimationCurve::SmoothStop, {200, 125, 100, 100}},
               {AnimationCurve::CubicFlash, {100, 140, 200, 100}},
               {AnimationCurve::LinearFlash, {100, 150, 200, 100}},
               {AnimationCurve::Discrete, {200, 200, 100, 100}},
               {AnimationCurve{9}, {100, 100, 100, 100}}};
  for (const auto& each : cases) {
    const AnimationSettings settings{1s, 80, each.curve};
    auto at = [&](auto time) { return static_cast<int>(settings.ColourAt(time, 200, 100)); };
    EXPECT_EQ((std::array{at(0s), at(500ms), at(1s), at(2s)}), each.reds);
  }
}

TEST(ColourAnimation, CellsShareOneAndAWindowSettlesOnItsFirstColour) {
  ProgramBuilder program;
  const auto form = Form(program, "principal", "Colores").OpenAtStart();
  test::LiveProgram app(program, {.arguments = {"QZDUR=0.05"}});
  const WindowHandle window = app.Form(form).Handle();

  // Cells of one window with the same two colours join one animation until it holds 99; the loop
  // adds 2 to 99, and cell 100 gets another.
  const auto shared = StartColorAnimation(window, kRed, kBlue, AnimatedCell{1, 0});
  for (int key = 2; key < 100; ++key) {
    EXPECT_EQ(StartColorAnimation(window, kRed, kBlue, AnimatedCell{key, 0}), shared);
  }
  EXPECT_NE(StartColorAnimation(window, kRed, kBlue, AnimatedCell{100, 0}), shared);
  EXPECT_EQ(shared->cells.size(), 99);

  const auto later = StartColorAnimation(window, kRed, kGreen);
  // An animation of the window as a whole stops the one its cells shared.
  EXPECT_FALSE(shared->running);
  ASSERT_TRUE(app.WaitUntil([&] { return !later->running; }));
  // It ends on kBlue, the target of the window's earlier animation, and not on the kGreen it was
  // started with.
  EXPECT_EQ(later->current, kBlue);
}

}  // namespace
}  // namespace kiv::builder
