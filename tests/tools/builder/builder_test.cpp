// What the builder writes must mean to the real executable what it reads like.
#include <gmock/gmock.h>

#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using test::Printed;
using testing::ElementsAre;

TEST(Builder, NestedExpressionsKeepTheirOrderAndTypes) {
  ProgramBuilder program;
  auto price = program.Variable(Decimal("precio", 7, 2));
  auto grid = program.Variable(Int32("tabla").Array({{1, 3}, {0, 2}}));
  program.Start([&](Code& code) {
    code.Set(price, -12.5);
    // Both indexes come to 2, one worked out by C++ before the program exists and one by the
    // program, so this is the cell that is read as grid[2][2].
    code.Set(grid[1 + 1][Expr(5) - 3], 7);
    // (-12.5 + 2.5) * (7 - 4) gives -30. Below, 7 / 2 keeps its fraction, and 2024 is a leap year,
    // so 1 March is two days after 28 February.
    code.Print((price + 2.5) * (grid[2][2] - 4));
    code.Print(Expr(7) / 2);
    code.Print(DateValue("20240301") - DateValue("20240228"));
    code.Print(Choose(price < 0, "débito", "crédito"));
  });
  EXPECT_THAT(Printed(program), ElementsAre("-30", "3.5", "2", "débito"));
}

TEST(Builder, ASideThatIsNotNeededIsNotComputed) {
  const auto printed = Printed([](Code& code) {
    // Never set, it holds 0, so each 1 / zero below would divide by zero if it were computed.
    auto zero = code.Local(Int32("cero"));
    code.If(
        zero != 0 && 1 / zero > 0, [&] { code.Print("y"); }, [&] { code.Print("no y"); });
    code.If((zero == 0 || 1 / zero > 0) && !(zero > 5 || zero < -5), [&] { code.Print("o"); });
    code.Print(Choose(zero, 1 / zero, 9));
  });
  EXPECT_THAT(printed, ElementsAre("no y", "o", "9"));
}

TEST(Builder, LoopsNestAndBreak) {
  const auto printed = Printed([](Code& code) {
    auto i = code.Local(Int16("i"));
    auto j = code.Local(Int16("j"));
    code.For(i, 1, 3, [&] {
      code.For(j, 1, 9, [&] {
        // Break leaves the inner loop only. For i = 2 it stops at j = 3, so just j = 1 is printed,
        // as 21; for i = 3 both 1 and 3 are, as 31 and 33.
        code.If(j > i, [&] { code.Break(); });
        code.IfAmong(j, {1, 3}, [&] { code.Print(i * 10 + j); });
      });
    });
  });
  EXPECT_THAT(printed, ElementsAre("11", "21", "31", "33"));
}

TEST(Builder, ProceduresRecurseAcrossModules) {
  ProgramBuilder program;
  program.InModule(0x2A);
  auto factorial =
      program.Procedure("factorial", {Int32("n"), Decimal("resultado", 18)}, [](Code& code) {
        auto n = code.Parameter("n");
        auto below = code.Local(Decimal("anterior", 18));
        // The call with n = 1 goes no deeper, so `below` must already be 1 for it to answer 1 * 1.
        code.Set(below, 1);
        code.If(n > 1, [&] { code.Call(code.Self(), {n - 1, below}); });
        code.Set(code.Parameter("resultado"), below * n);
      });
  program.InModule(1);
  program.Start([&](Code& code) {
    auto result = code.Local(Decimal("resultado", 18));
    code.Call(factorial, {15, result});
    code.Print(result);
  });
  // 15! is too large for 32 bits, so the result has to travel as a decimal.
  EXPECT_THAT(Printed(program), ElementsAre("1307674368000"));
}

TEST(Builder, HandlersRunWhenTheirEventOccurs) {
  ProgramBuilder program;
  const uint16_t tick = program.Event();
  program.Start([&](Code& code) {
    code.OnEvent(tick, [&] { code.Print("evento"); });
    code.Print("antes");
    // The raised event is handled by the time AllowDispatch returns and the timer's during
    // WaitFor, hence two lines before "después".
    code.Raise(tick);
    code.AllowDispatch();
    code.StartTimer(tick, Timing::After, 0.01);
    code.WaitFor(tick);
    code.Print("después");
  });
  EXPECT_THAT(Printed(program), ElementsAre("antes", "evento", "evento", "después"));
}

TEST(Builder, PersistentVariablesLastToTheNextRun) {
  ProgramBuilder program;
  auto runs = program.Variable(Int32("veces"));
  program.Persist({runs});
  program.Start([&](Code& code) {
    code.Increment(runs);
    code.Print(runs);
  });
  // The two runs share one installation, where the value is kept between them.
  test::Installation installation;
  EXPECT_THAT(installation.Run(program).printed, ElementsAre("1"));
  EXPECT_THAT(installation.Run(program).printed, ElementsAre("2"));
}

TEST(Builder, AProgramInTheBackgroundCanBeWatched) {
  ProgramBuilder program;
  program.Start([](Code& code) {
    code.Print("listo");
    // Long enough for the program to be still running at the last check.
    code.Pause(600);
  });
  test::Installation installation;
  const auto running = installation.Start(program);
  EXPECT_TRUE(running->WaitForPrinted("listo"));
  EXPECT_TRUE(running->Handle().IsRunning());
}

TEST(Builder, RefusesWhatCouldNotRun) {
  ProgramBuilder program;
  auto file = program.SequentialFile("f", {Byte("b")});
  EXPECT_THROW(file["otro"], std::logic_error);
  // The label is made but never placed.
  EXPECT_THROW(program.Compile([](Code& code) { code.Goto(code.NewLabel()); }), std::logic_error);
  EXPECT_THROW(program.Compile([](Code& code) { code.Local(Byte("b")); }), std::logic_error);
  // Declared without a body, which is refused only when the files are asked for.
  program.Declare("pendiente");
  EXPECT_THROW(program.Files(), std::logic_error);
}

}  // namespace
}  // namespace kiv::builder
