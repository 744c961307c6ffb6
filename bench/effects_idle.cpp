// A statement loop while 1,000 effects wait for their time, against the same loop with none.
#include <algorithm>

#include "builder/desktop.h"
#include "kiv/effects/effects.h"
#include "support/figure.h"
#include "support/forms/live_program.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

// Times a loop of 100,000 assignments in a live program, with 1,000 pending effects and with none.
// F3 adds the effects, F4 ends them and F2 runs the loop. The two cases alternate, and the fastest
// round of each goes into the ratio.
constexpr int kEffects = 1000;
constexpr int kTurns = 100'000;
constexpr int kRounds = 15;
constexpr uint16_t kLabel = 1;
constexpr double kHour = 3600;

int Measure_Effects_Idle() {
  const test::PrivateUser user;
  ProgramBuilder program;
  const Expr turn = program.Variable(Int32("vuelta"));
  const Expr sum = program.Variable(Int32("suma"));
  auto form = Form(program, "principal", "Principal").OpenAtStart();
  form.OnKey(VK_F2,
             [&](Code& code) { code.For(turn, 1, kTurns, [&] { code.Set(sum, turn + 1); }); });
  form.OnKey(VK_F3, [&](Code& code) {
    code.For(turn, 1, kEffects, [&] {
      // The hour keeps every effect pending throughout the measurement, and no replacement lets
      // all 1,000 exist together on one label.
      Effect(code, {ColourStep({0}, kHour), OnLabel(kLabel)}, EffectReplacement::None);
    });
  });
  form.OnKey(VK_F4, [&](Code& code) { Effect(code, {EndStep(), OnLabel(kLabel)}); });

  test::LiveProgram app(program);
  auto timeLoop = [&app](uint16_t preparation, size_t effects) {
    app.Press(preparation);
    // The key that prepares the effects stays outside the timing. A count of exactly 1,000 in each
    // round also requires that F4 cleared the round before.
    bench::Require(Efecto_Count() == effects, "the effects are as meant");
    return bench::Seconds([&app] { app.Press(VK_F2); });
  };
  double withEffects = kHour;
  double without = kHour;
  for (int round = 0; round < kRounds; ++round) {
    withEffects = std::min(withEffects, timeLoop(VK_F3, kEffects));
    without = std::min(without, timeLoop(VK_F4, 0));
  }
  return bench::Report("effects-idle", withEffects / without, 1.1);
}

}  // namespace
}  // namespace kiv::builder

int main() { return kiv::builder::Measure_Effects_Idle(); }
