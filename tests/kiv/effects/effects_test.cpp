// Display effects on real controls, under a clock that the test moves.
#include "kiv/effects/effects.h"

#include <gmock/gmock.h>

#include "builder/desktop.h"
#include "builder/fields.h"
#include "builder/styles.h"
#include "kiv/controls/button/button_flags.h"
#include "qz/base/local_time.h"
#include "qz/base/manual_clock.h"
#include "qz/interpreter/events.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr int kRed = RgbValue(200, 0, 0);
constexpr int kYellow = RgbValue(255, 255, 0);
constexpr int kBlue = RgbValue(0, 0, 200);
// Seconds since the start of 1970: 20619.5 days of 86400 seconds, so noon in UTC. The local time
// of day depends on the machine.
constexpr int64_t kNoonOf15June2026 = 1'781'524'800;

// A test describes its form and keys first and then calls Start(), which builds the live program
// from them. The app is declared last, so it is destroyed before the clock, the installation and
// the program.
class Effects : public testing::Test {
 protected:
  void Start() { app.emplace(installation, program); }
  // Moving the clock does no work by itself; the tick after it runs what has fallen due. One call
  // gives one tick however long the time, so several steps need several calls.
  void Pass(std::chrono::microseconds time) {
    clock.Advance(time);
    app->Do(Timer_Tick);
  }
  bool IsLit(const ObjectHandle& item) { return app->Control(item).Colours().effectActive; }
  // What the control mostly shows.
  Colour Background(const ObjectHandle& item) {
    const QImage image = app->Screenshot(app->Widget(item));
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    }
    const QRgb most =
        std::ranges::max_element(counts, {}, &decltype(counts)::value_type::second)->first;
    return Rgb(qRed(most), qGreen(most), qBlue(most));
  }
  void Sets(uint16_t key, const Expr& variable, int value) {
    form.OnKey(key, [&](Code& code) {
      code.Set(variable, value);
      Refresh(code, form);
    });
  }

  ManualClock clock{kNoonOf15June2026};
  test::Installation installation;
  ProgramBuilder program;
  FormHandle form = Form(program, "principal", "Efectos").OpenAtStart();
  ObjectHandle label = Labelled(form.Label(1, 2, "i   i"), 1);
  std::optional<test::LiveProgram> app;
};

TEST_F(Effects, StepsColourLabelsFieldsAndButtonsInTurnAndThenRestoreThem) {
  const std::vector<ObjectHandle> controls{
      label, Labelled(Entry(form, 2, 2, program.Variable(Text("nombre", 12))), 2),
      Labelled(form.Button(3, 2, "Ir"), 3)};
  form.OnKey(VK_F2, [](Code& code) {
    Effect(code, {ColourStep({kRed, kYellow}, 2), ColourStep({kRed, kBlue}, 3600), OnLabel(1),
                  OnLabel(2), OnLabel(3)});
  });
  Start();
  auto backgrounds = [&] {
    std::vector<Colour> colours;
    for (const ObjectHandle& control : controls) colours.push_back(Background(control));
    return colours;
  };
  const std::vector<Colour> usual = backgrounds();

  app->Press(VK_F2);
  EXPECT_THAT(backgrounds(), testing::Each(kYellow));
  app->Screenshot(app->Form(form), "effects");
  Pass(2s);
  EXPECT_THAT(backgrounds(), testing::Each(kBlue));
  // 59 minutes are 3540 of the 3600 seconds, so blue must hold. The next minute completes them and
  // the usual colours return.
  Pass(59min);
  EXPECT_THAT(backgrounds(), testing::Each(kBlue)) << "an hour is not over at once";
  Pass(1min);
  EXPECT_EQ(backgrounds(), usual);
  EXPECT_EQ(Efecto_Count(), 0u);
}

TEST_F(Effects, BlinksBegunAtDifferentMomentsFallIntoStepUntilOneIsEnded) {
  const ObjectHandle other = Labelled(form.Label(2, 2, "otro"), 2);
  form.OnKey(VK_F2, [](Code& code) { Effect(code, {BlinkStep(), OnLabel(1)}); });
  form.OnKey(VK_F3, [](Code& code) { Effect(code, {BlinkStep(), OnLabel(2)}); });
  form.OnKey(VK_F4, [](Code& code) { Effect(code, {EndStep(), OnLabel(1)}); });
  Start();
  app->Press(VK_F2);
  for (int i = 0; i < 4; ++i) Pass(100ms);
  app->Press(VK_F3);
  for (int i = 0; i < 5; ++i) Pass(100ms);

  // The nine samples run from 900 to 1700 ms after the first blink began. A blink is lit and dark
  // for 300 ms in turn, so the first is lit from 1200 to 1500. By its own start at 400 ms the
  // second would be lit from 1000 to 1300, but it has joined the first.
  std::string first, second;
  for (int i = 0; i < 9; ++i, Pass(100ms)) {
    first += IsLit(label) ? '#' : '.';
    second += IsLit(other) ? '#' : '.';
  }
  EXPECT_EQ(first, "...###...");
  EXPECT_EQ(second, first);

  // The loop's last pass brings the time to 1800 ms, where a lit half begins, so ending the blink
  // has something to put out.
  ASSERT_TRUE(IsLit(label));
  app->Press(VK_F4);
  EXPECT_FALSE(IsLit(label));
  EXPECT_EQ(Efecto_Count(), 1u);

  // The change due at 2100 ms is held back while effects are suspended. The first tick after that
  // carries it out, though no more time passes.
  Efecto_Suspend(true);
  Pass(300ms);
  EXPECT_TRUE(IsLit(other));
  Efecto_Suspend(false);
  Pass(0ms);
  EXPECT_FALSE(IsLit(other));
}

TEST_F(Effects, AConditionReadsTheEffectsOwnRecordAndTheClosingCodeCanStartItAgain) {
  const FileHandle orders =
      program.MemoryFile("ordenes", {Int32("numero"), Int32("lista")}, Key("numero"));
  const Expr ends = program.Variable(Int32("finales"));
  program.Start([&](Code& code) {
    code.Open(orders);
    for (int number : {1, 2}) code.Write(orders, {number, 0});
  });
  form.OnKey(VK_F2, [&](Code& code) {
    // The closing code prints the number of the record it sees. On its first run ends becomes 1
    // and Retry starts the effect again; on the second it becomes 2 and the effect is over.
    const Piece closing = AtEnd(code, [&](Code& end) {
      end.Print(orders["numero"]);
      end.Increment(ends);
      end.If(ends == 1, [&] { end.Emit(Opcode::Retry); });
    });
    Effect(code, {ColourStep({kRed, kYellow}), OnLabel(1), Until(orders["lista"] == 1), closing},
           EffectReplacement::OfSameRecord, Clause(orders.Ref(), First()));
  });
  form.OnKey(VK_F3, [&](Code& code) {
    code.Read(orders, First());
    code.Set(orders["lista"], 1);
    code.Rewrite(orders);
    // Leaves record 2, whose lista is 0, as the program's current record. An effect that read this
    // one instead of its own would not see its condition come true.
    code.Read(orders, Last());
  });
  form.OnKey(VK_F4, [&](Code& code) { code.Print(orders["numero"]); });
  Start();

  app->Press(VK_F2);
  Pass(1s);
  EXPECT_TRUE(IsLit(label));
  app->Press(VK_F3);
  Pass(1s);
  Pass(0s);
  EXPECT_TRUE(IsLit(label));
  Pass(1s);
  EXPECT_FALSE(IsLit(label));
  app->Press(VK_F4);
  EXPECT_THAT(app->Printed(), ElementsAre("1", "1", "2"));

  app->Press(VK_F2);
  EXPECT_EQ(Efecto_Count(), 0u) << "its condition holds already";
  EXPECT_THAT(app->LoggedErrors(), IsEmpty());
}

TEST_F(Effects, AStatementsEffectFindsItsLabelWhenTheFormOpensAndOpensAgain) {
  const FormHandle later = Form(program, "luego", "Luego");
  const ObjectHandle target = Labelled(later.Label(1, 1, "aviso"), 9);
  form.OnKey(VK_F2, [](Code& code) { Effect(code, {BlinkStep(), OnLabel(9)}); });
  form.OnKey(VK_F3, [&](Code& code) { Display(code, later); });
  Start();
  app->Press(VK_F2);
  // The effect was asked for while the form was closed, and label 9 is found at both openings. Two
  // passes of 300 ms make one full blink, so the label ends lit.
  for (int opening = 0; opening < 2; ++opening) {
    app->Press(VK_F3);
    Pass(300ms);
    Pass(300ms);
    EXPECT_TRUE(IsLit(target));
    app->Close(later);
  }
}

TEST_F(Effects, AnItemBlinksWhileItsConditionHoldsAndARedisplayLeavesItInStep) {
  const Expr alarm = program.Variable(Int32("alarma"));
  const ObjectHandle button = form.Button(2, 2, "Ver");
  for (const ObjectHandle& item : {label, button})
    WithEffects(item, {When(alarm == 1), Blinking()});
  Sets(VK_F2, alarm, 1);
  Sets(VK_F3, alarm, 0);
  Start();
  EXPECT_EQ(Efecto_Count(), 0u);

  // The presses come at 0, 300 and 600 ms. A redisplay that began the blink anew would light the
  // items at 300 ms too, and one that added effects would raise the count above 2.
  for (const bool lit : {true, false, true}) {
    app->Press(VK_F2);
    EXPECT_EQ(IsLit(label), lit);
    EXPECT_EQ(IsLit(button), lit);
    EXPECT_EQ(Efecto_Count(), 2u);
    Pass(300ms);
  }
  // The loop ends at 900 ms, in a dark half. Another 300 ms light the items again, so it is the
  // condition that puts them out and not the blinking.
  Pass(300ms);
  app->Press(VK_F3);
  Pass(0ms);
  EXPECT_FALSE(IsLit(label) || IsLit(button));
  EXPECT_EQ(Efecto_Count(), 0u);
}

TEST_F(Effects, AButtonGoesThroughItsImagesForADuration) {
  fs::create_directory(installation / "libreria");
  for (auto [name, colour] :
       {std::pair{"uno.bmp", Qt::yellow}, {"dos.bmp", Qt::blue}, {"solU.bmp", Qt::green}}) {
    QImage image(90, 30, QImage::Format_RGB32);
    image.fill(colour);
    image.save((installation / "libreria" / name).c_str());
  }
  const ObjectHandle button = form.Button(2, 2, "sol");
  button.Attr().lookFlags |= button_flags::kHasImage;
  button.Item().displayFlags |= button_flags::kOwnImages;
  button.Attr().image = program.Expression("sol");
  WithEffects(button,
              {EffectPart(EffectClause::Images, {"uno", "falta", "dos"}),
               EffectPart(EffectClause::Interval, {1}), EffectPart(EffectClause::Duration, {3})});
  Start();
  std::vector<Colour> shown;
  for (int second = 0; second < 4; ++second, Pass(1s)) shown.push_back(Background(button));
  // There is no file for falta and it takes no turn, so uno and dos alternate for three seconds.
  // Then the button shows solU.bmp, its own image.
  EXPECT_THAT(shown, ElementsAre(kYellow, Rgb(0, 0, 255), kYellow, Rgb(0, 255, 0)));
}

TEST_F(Effects, AFieldIsRedisplayedEachIntervalBetweenItsTimesOfDay) {
  // Gives the local time that many seconds after the clock's start as hhmmss; where local time is
  // UTC, 10 gives 120010.
  auto inSeconds = [](int seconds) {
    const std::tm time = Local_Time_Parts(kNoonOf15June2026 + seconds);
    return TimeValue(fmt::format("{:02}{:02}{:02}", time.tm_hour, time.tm_min, time.tm_sec));
  };
  const ObjectHandle field = Entry(form, 2, 2, program.Variable(Int32("valor")));
  Before(field, Phase::Display, [](Code& code) { code.Print("visto"); });
  WithEffects(field, {EffectPart(EffectClause::StartTime, {inSeconds(10)}),
                      EffectPart(EffectClause::EndTime, {inSeconds(22)})});
  // The end date lies five days before the clock's date. Neither this blink nor the OnlyAgain one
  // below is counted, which leaves the field's effect.
  WithEffects(label, {Blinking(), EffectPart(EffectClause::EndDate, {DateValue("20260610")})});
  WithEffects(form.Label(3, 2, "x"), {Blinking(), U8(static_cast<int>(EffectClause::OnlyAgain))});
  program.Start([&](Code& code) { Modify(code, form); });
  Start();
  EXPECT_EQ(Efecto_Count(), 1u);

  app->TakePrinted();
  std::string seen;
  // The ticks fall at 5, 10 and so on up to 35 seconds. The end at 22 seconds lies between two of
  // them, so the last redisplay comes with the tick at 25.
  for (int i = 0; i < 7; ++i) {
    Pass(5s);
    seen += app->TakePrinted().empty() ? '.' : '#';
  }
  EXPECT_EQ(seen, ".####..") << "at 10, 15 and 20 seconds, and once when it has ended";
}

TEST_F(Effects, StepsThatAreStillQueuedNeitherOutliveTheirEffectNorHoldItUp) {
  const CodeRef blink = program.Assemble({Blinking(), U8(kEndOfOperands)});
  Start();
  const WindowHandle window = app->Control(label).Handle();
  app->Do([&] {
    for (int row : {1, 2}) Efecto_Schedule(blink, {window, 0, row}, EffectStart::First);
    EXPECT_EQ(Efecto_Schedule(blink, {window, 0, 2}, EffectStart::First),
              EffectScheduling::NothingToDo);
    Efecto_Restart_Window(window, 0, 1);
    Efecto_Process_Due();
    EXPECT_EQ(Efecto_Count(), 2u) << "its step is still on the way";
    // After the restart one of the two effects is to go, but it stays while its step message is
    // queued. With the messages taken out, the next Efecto_Process_Due drops it.
    Remove_Queued_Messages(window, VWM_EFECTO_STEP);
    Efecto_Process_Due();
    EXPECT_EQ(Efecto_Count(), 1u);

    Efecto_Schedule(blink, {window, 0, 3}, EffectStart::First);
    Efecto_Remove_Cell(0, window);
  });
  EXPECT_EQ(Efecto_Count(), 0u);
  EXPECT_FALSE(IsLit(label));
}

}  // namespace
}  // namespace kiv::builder
