/*
 * Runs a band of moving text under a manual clock and measures how far it goes. Each test first
 * adds its texts and key handlers to the form and then creates the app, which runs the finished
 * program. Run advances the clock, refreshes the tickers on the app's side and compares the step
 * counts, while screenshots tell where a red text stands. One test also fills a TickerLine by hand
 * to see its pieces and its limit.
 */
#include "kiv/controls/ticker/ticker.h"

#include <gmock/gmock.h>

#include "builder/desktop.h"
#include "builder/styles.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/window_flags.h"
#include "qz/base/manual_clock.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr int kRed = RgbValue(255, 0, 0);

class Tickers : public testing::Test {
 protected:
  CVentanaControlTicker& Band() { return app->Control<CVentanaControlTicker>(ticker); }
  // Answers the pixels that the text has moved.
  double Run(std::chrono::milliseconds time) {
    const int64_t before = Band().Surface().StepsTaken();
    app->Do([&] {
      // Time passes in slices of 50 ms with a refresh after each, so a time that is not a multiple
      // of 50 is rounded up.
      for (auto passed = 0ms; passed < time; passed += 50ms) {
        clock.Advance(50ms);
        Refresh_All_Tickers();
      }
    });
    // Three steps make one pixel: 240 steps in a second are 80 pixels.
    return (Band().Surface().StepsTaken() - before) / 3.0;
  }
  // Searches the top row of pixels from the left, and answers nothing while no red is in view.
  std::optional<int> FirstRedColumn() {
    const QImage image = app->Screenshot(app->Widget(ticker));
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, 0) == Qt::red) return x;
    }
    return std::nullopt;
  }
  void Sets(uint16_t key, const Expr& variable, const Expr& value) {
    // The lambda holds references, and value may be a temporary, so this relies on OnKey running
    // it before returning.
    form.OnKey(key, [&](Code& code) {
      code.Set(variable, value);
      Refresh(code, form);
    });
  }

  ManualClock clock{1'781'524'800};
  ProgramBuilder program;
  Expr speed = program.Variable(Int32("velocidad"));
  FormHandle form = Form(program, "principal", "Cinta", 4, 40).OpenAtStart();
  FormHandle ticker = TickerBand(form, 2, 2, 38, speed);
  // Empty until the test has finished its program. As the last member it is destroyed first, while
  // the clock and the program still exist.
  std::optional<test::LiveProgram> app;
};

TEST_F(Tickers, TextEntersAtTheRightAndMovesAtItsSpeed) {
  Coloured(ticker.Label(1, 1, "ALERTA"), {NoColour(), RawColour(kRed)});
  ticker.Label(1, 1, "  El dólar abre al alza  ");
  Sets(VK_F2, speed, 200);
  Sets(VK_F3, speed, 30000);
  app.emplace(program);

  // The speed variable is still 0 here, which gives 80 pixels a second. The red label leads the
  // text, so its left edge is then 80 pixels in from the right.
  EXPECT_NEAR(Run(1s), 80, 1);
  EXPECT_NEAR(FirstRedColumn().value_or(0), app->Widget(ticker).width() - 80, 2);
  app->Press(VK_F2);
  EXPECT_NEAR(Run(500ms), 100, 2);
  app->Screenshot(app->Form(form), "ticker");
  app->Press(VK_F3);
  // A speed of 30000 is not followed: the text moves at 80 again, as it does for 0.
  EXPECT_NEAR(Run(1s), 80, 2);
  clock.Advance(1h);
  // An hour has passed without a refresh, yet this tick may move the text only about as far as 50
  // ms do, 4 pixels at this speed.
  EXPECT_LT(Run(50ms), 6) << "it does not race to catch up";

  const int width = app->Widget(ticker).width();
  const Size usable = app->Form(form).UsableSize();
  app->Do([&] { app->Form(form).ResizeUsableArea({usable.width + 100, usable.height}); });
  EXPECT_EQ(app->Widget(ticker).width(), width + 100);
}

TEST_F(Tickers, ALongPieceIsShownToItsEnd) {
  ticker.Label(1, 1, std::string(400, 'W'));
  const FormHandle piece = ticker.Part(ObjectKind::None, 1, 1);
  piece.Label(1, 1, std::string(900, 'W'));
  Coloured(piece.Label(1, 1, std::string(60, 'W')), {NoColour(), RawColour(kRed)});
  program.Start([&](Code& code) { code.Set(speed, 4000); });
  app.emplace(program);
  // The red letters come after 1300 others, partly in a nested part, so they appear only if the
  // long pieces are carried through. The loop stops at the first red and gives up after 200
  // frames.
  for (int frame = 0; frame < 200 && !FirstRedColumn(); ++frame) Run(50ms);
  EXPECT_TRUE(FirstRedColumn());
}

TEST_F(Tickers, RecordsComeOneByOneAndTheProgramsViewDoesNotMove) {
  const FileHandle bonds =
      program.MemoryFile("bonos", {Text("codigo", 2), Decimal("precio", 2, 1)}, Key("codigo"));
  program.Start([&](Code& code) {
    code.Open(bonds);
    for (const char* name : {"A1", "B2", "C3"}) code.Write(bonds, {name, 99.5});
    code.Read(bonds, Numbered(2));
    // Changes the price only in the program's current record, without writing it. The ticker must
    // still show 99.5 for B2, and F2 must still print 11.5 and then find C3 as the next record.
    code.Set(bonds["precio"], 11.5);
  });
  const FormHandle row = ForEachOf(ticker, bonds);
  row.Value(1, 1, bonds["codigo"]);
  row.Value(1, 1, bonds["precio"]);
  ticker.Label(1, 1, "  fin  ").Item().inputFlags |= 0x0080;
  form.OnKey(VK_F2, [&](Code& code) {
    code.Print(bonds["precio"]);
    code.Read(bonds, Next());
    code.Print(bonds["codigo"]);
  });
  app.emplace(program);

  // A second line over the same definition, so the pieces can be read without touching the text of
  // the band. Each Refill brings one piece, and after "fin" the records start again.
  TickerLine line(Band().GetDefinition());
  std::vector<std::string> pieces;
  for (int i = 0; i < 5; ++i, line.Clear()) {
    app->Do([&] { line.Refill(); });
    pieces.emplace_back(line.Text());
  }
  EXPECT_THAT(pieces, ElementsAre("A1 99.5", "B2 99.5", "C3 99.5", "fin", "A1 99.5"));
  app->Press(VK_F2);
  EXPECT_THAT(app->Printed(), ElementsAre("11.5", "C3"));

  line.Append("ABC", false, {1, 2});
  line.Append(std::string(2000, 'x'), false, {3, 4});
  // The line holds 1596 characters: "ABC" stays and the x's are cut to 1593. Scrolling by 2 leaves
  // "C" in front with its own colours, followed by the first x.
  EXPECT_EQ(line.Text().size(), 1596u);
  line.Scroll(2);
  EXPECT_EQ(line.ColoursAt(0), (ColourPair{1, 2}));
  EXPECT_EQ(line.ColoursAt(1), (ColourPair{3, 4}));
}

TEST_F(Tickers, WithoutTextItStopsUntilARedisplayAndHiddenItGivesUpItsHeight) {
  const Expr news = program.Variable(Text("noticia", 20));
  const Expr hidden = program.Variable(Int32("oculta"));
  ticker.Value(1, 1, news).Item().inputFlags |= 0x0080;
  HiddenIf(ticker, hidden).Container().flags2 |= window_flags::kLive;
  Sets(VK_F2, news, "Sube la tasa");
  Sets(VK_F3, hidden, !hidden);
  form.OnKey(VK_F4, [&](Code& code) { Refresh(code, form); });
  app.emplace(program);
  // The text is empty, so the band does not move and stops itself. F2 sets a text and redisplays,
  // which starts it again at 80 pixels a second, 40 in this half second.
  EXPECT_EQ(Run(500ms), 0);
  EXPECT_TRUE(Band().IsStopped());
  app->Press(VK_F4);
  EXPECT_TRUE(Band().IsStopped()) << "the redisplay stepped at once and found no text";
  app->Press(VK_F2);
  EXPECT_NEAR(Run(500ms), 40, 2);

  const int height = app->Form(form).height();
  app->Press(VK_F3);
  EXPECT_EQ(Run(500ms), 0);
  EXPECT_LT(app->Form(form).height(), height);
  app->Press(VK_F3);
  EXPECT_GT(Run(500ms), 0);
}

TEST_F(Tickers, EachRedisplayRestsTwoStepsTheFirstAtOnce) {
  ticker.Label(1, 1, "noticias ");
  program.Start([&](Code& code) { code.Set(speed, 20); });
  auto redisplays = [&](uint16_t key, int times) {
    form.OnKey(key, [&, times](Code& code) {
      for (int i = 0; i < times; ++i) Refresh(code, form);
    });
  };
  redisplays(VK_F2, 1);
  redisplays(VK_F3, 2);
  app.emplace(program);
  Run(1s);
  // At 20 pixels a second a step is due every 1/60 s: ticking at that pace takes one at a time.
  auto movesOver = [&](int ticks) {
    const int64_t before = Band().Surface().StepsTaken();
    app->Do([&] {
      for (int i = 0; i < ticks; ++i) {
        clock.Advance(std::chrono::microseconds(1'000'000 / 60));
        Refresh_All_Tickers();
      }
    });
    return Band().Surface().StepsTaken() - before;
  };
  // The undisturbed pace, one step for each tick, is the measure for the two counts below.
  ASSERT_EQ(movesOver(4), 4);
  app->Press(VK_F2);
  // Of the two steps a redisplay rests, one is used up during the redisplay, before counting
  // starts. One is left, so 4 ticks give 3 steps; two redisplays leave two, and 4 ticks give 2.
  EXPECT_EQ(movesOver(4), 3);
  app->Press(VK_F3);
  EXPECT_EQ(movesOver(4), 2);
}

TEST_F(Tickers, ThePointerFiresEventsAndCanHoldTheText) {
  ticker.Label(1, 1, "noticias ");
  ticker.OnKey(kEventTickerEntered, [](Code& code) { code.Print("dentro"); });
  ticker.OnKey(kEventClick, [](Code& code) { code.Print("clic"); });
  app.emplace(program);
  auto timerMovesIt = [&] {
    const int64_t before = Band().Surface().StepsTaken();
    clock.Advance(50ms);
    // Calls the window's timer handler and not Refresh_All_Tickers, because this is the path on
    // which the pointer holds the text.
    app->Do([&] { Band().GetWnd()->OnTimer(0); });
    return Band().Surface().StepsTaken() > before;
  };
  app->Click(app->Widget(ticker));
  EXPECT_THAT(app->Printed(), ElementsAre("dentro", "clic"));
  EXPECT_FALSE(timerMovesIt());
  app->MoveMouse(app->Form(form), Point{2, 2});
  EXPECT_TRUE(timerMovesIt());
}

}  // namespace
}  // namespace kiv::builder
