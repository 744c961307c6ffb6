/*
 * Runs colour fades on Qt animation clocks and reports their progress to the owning window by
 * posted messages. StartColorAnimation either adds a cell to a matching fade that has barely begun
 * or hands a new controller to Run, which lists it as active and starts its clock. Clock ticks go
 * through Advance, and both a natural end and an early one go through Finish, which sets the final
 * colours and takes the entry off the list. The settings are read once and shared by all fades.
 */
#include "kiv/look/colour_animation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantAnimation>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "kiv/toolkit/immortal.h"
#include "kiv/toolkit/message.h"
#include "qz/base/env.h"
#include "qz/base/text.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

constexpr int kUpdatesPerStep = 3;
constexpr int kUpdatesWhileYoung = 5;
constexpr size_t kMostCells = 99;
constexpr double kLongestSeconds = 3600;

using Seconds = std::chrono::duration<double>;
using Controller = std::shared_ptr<CCustomAnimationController>;

struct ActiveAnimation {
  Controller controller;
  // The clock deletes itself when it stops, and this pointer then becomes null instead of
  // dangling.
  QPointer<QVariantAnimation> clock;
};

struct Animations {
  std::vector<ActiveAnimation> active;
  int32_t lastSequence = 0;
};

Animations& State() { return Immortal<Animations>(); }

double Real_Setting(std::string_view name, double absent) {
  const auto setting = Get_Env(name);
  if (!setting) return absent;
  const std::string_view text = Trim(*setting);
  double value = 0;
  // Text that does not start with a number leaves the value at 0, so it counts as 0 and not as
  // absent.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return std::isfinite(value) ? value : absent;
}

// The cubic from `from` to `to` that has these slopes at its ends; `t` runs from 0 to 1.
double Hermite(double t, double from, double to, double firstSlope, double lastSlope) {
  const double rest = 1 - t;
  // The slope term is zero at t = 0 and t = 1, so the slopes bend the path without moving its
  // ends.
  return std::lerp(from, to, t * t * (3 - 2 * t)) + t * rest * (firstSlope * rest - lastSlope * t);
}

// `t` counts in durations.
double Channel_At(const AnimationSettings& settings, double t, double from, double to) {
  // The velocity is per second but t counts durations: 100 steps a second over 0.6 seconds is a
  // slope of 60.
  const double slope = settings.finalVelocity * settings.duration.count();
  switch (settings.curve) {
    case AnimationCurve::Linear: return std::lerp(from, to, t);
    case AnimationCurve::SmoothStop: return std::lerp(from, to, t * (2 - t));
    case AnimationCurve::CubicFlash:
      // Both halves have the same slope where they meet at t = 1, so the colour turns into its way
      // back without a jerk.
      return t < 1 ? Hermite(t, to, from, 0, slope) : Hermite(t - 1, from, to, slope, slope);
    // This weight is 1 at t = 0, 0 at t = 1 and 1 again at t = 2, so the colour goes from the
    // second to the first and back.
    case AnimationCurve::LinearFlash: return std::lerp(from, to, std::abs(t - 1));
    case AnimationCurve::Discrete: return from;
  }
  return to;
}

void Tell_Owner(const Controller& controller, MessageNumber number) {
  if (!Is_Alive(controller->owner)) return;
  Post_Message(controller->owner, {.number = number, .payload = ColourAnimationPtr(controller)});
}

void Move_Colours(CCustomAnimationController& controller, Seconds elapsed) {
  const AnimationSettings& settings = Animation_Settings();
  controller.current = settings.ColourAt(elapsed, controller.from, controller.to);
  if (controller.secondTo != kColourUndefined) {
    controller.currentSecond = settings.ColourAt(elapsed, controller.from, controller.secondTo);
  }
}

void Advance(const Controller& controller, Seconds elapsed) {
  // Ticks 0, 3, 6 and so on move the colours. The count still takes in every tick, and
  // Young_Twin_Of judges a fade's age by it.
  if (controller->updateCount++ % kUpdatesPerStep != 0) return;
  Move_Colours(*controller, elapsed);
  Tell_Owner(controller, VWM_ANIM_STEP);
}

void Finish(const Controller& controller) {
  controller->running = false;
  // Asking for the full time yields the exact target colours, even if the last ticks were among
  // those passed over.
  Move_Colours(*controller, Animation_Settings().TotalTime());
  Tell_Owner(controller, VWM_ANIM_END);
  std::erase_if(State().active, [&](const auto& entry) { return entry.controller == controller; });
}

// Takes a copy, since finishing removes the entry from its list.
void Abandon(const ActiveAnimation animation) {
  // Deleting the clock first cuts its connections, so it cannot call Finish a second time.
  delete animation.clock.data();
  Finish(animation.controller);
}

void Run(const Controller& controller) {
  const Seconds total = Animation_Settings().TotalTime();
  auto* clock = new QVariantAnimation(QCoreApplication::instance());
  clock->setStartValue(0.0);
  clock->setEndValue(total.count());
  clock->setDuration(
      static_cast<int>(std::chrono::round<std::chrono::milliseconds>(total).count()));
  QObject::connect(clock, &QVariantAnimation::valueChanged, [controller](const QVariant& elapsed) {
    Advance(controller, Seconds(elapsed.toDouble()));
  });
  QObject::connect(clock, &QVariantAnimation::finished, [controller] { Finish(controller); });

  // The entry must be listed before the clock starts, because a duration of zero can finish inside
  // start(), and Finish would then have nothing to remove.
  State().active.push_back({controller, clock});
  controller->running = true;
  Move_Colours(*controller, Seconds::zero());
  Tell_Owner(controller, VWM_ANIM_BEGIN);
  clock->start(QAbstractAnimation::DeleteWhenStopped);
}

// Only a fade with the same owner and colours and at most 5 ticks behind it will do, so that a
// joining cell misses little of it. A full one is passed over.
Controller Young_Twin_Of(const CCustomAnimationController& wanted) {
  for (const auto& [other, clock] : State().active) {
    if (other->owner == wanted.owner && other->from == wanted.from && other->to == wanted.to &&
        other->secondTo == wanted.secondTo && other->updateCount <= kUpdatesWhileYoung &&
        other->cells.size() < kMostCells) {
      return other;
    }
  }
  return nullptr;
}

}  // namespace

Seconds AnimationSettings::TotalTime() const {
  switch (curve) {
    case AnimationCurve::Linear:
    case AnimationCurve::SmoothStop:
    case AnimationCurve::Discrete: return duration;
    case AnimationCurve::CubicFlash:
    case AnimationCurve::LinearFlash: return 2 * duration;
  }
  // QZPARAB may hold a number that names no curve. The total is then zero, and ColourAt gives the
  // target at once.
  return Seconds::zero();
}

Colour AnimationSettings::ColourAt(Seconds elapsed, Colour from, Colour to) const {
  // This also keeps a duration of zero from reaching the division below.
  if (elapsed >= TotalTime()) return to;
  auto channel = [&](uint8_t (*of)(Colour)) {
    const double value = Channel_At(*this, elapsed / duration, of(from), of(to));
    // The cubic's slopes can carry a channel past either end of its range, so it is clamped before
    // it is narrowed to a byte.
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
  };
  return Rgb(channel(Red_Of), channel(Green_Of), channel(Blue_Of));
}

const AnimationSettings& Animation_Settings() {
  static const AnimationSettings settings = [] {
    AnimationSettings read;
    read.duration =
        Seconds(std::clamp(Real_Setting("QZDUR", read.duration.count()), 0.0, kLongestSeconds));
    read.finalVelocity = Real_Setting("QZVEL", read.finalVelocity);
    if (const auto curve = Get_Env("QZPARAB")) read.curve = AnimationCurve{Setting_Integer(*curve)};
    return read;
  }();
  return settings;
}

ColourAnimationPtr StartColorAnimation(WindowHandle owner, Colour from, Colour to,
                                       std::optional<AnimatedCell> cell, Colour secondTo) {
  auto controller = std::make_shared<CCustomAnimationController>(
      CCustomAnimationController{.owner = owner, .from = from, .to = to, .secondTo = secondTo});
  if (cell) {
    if (const Controller twin = Young_Twin_Of(*controller)) {
      twin->cells.push_back(*cell);
      // The controller made above is dropped, and no second VWM_ANIM_BEGIN is posted for the
      // joining cell.
      return twin;
    }
    controller->cells.push_back(*cell);
  } else {
    // The loop walks a copy because Abandon erases from the active list.
    for (const ActiveAnimation& earlier : std::vector(State().active)) {
      if (earlier.controller->owner != owner) continue;
      // An interrupted fade may be showing a passing colour, so the new one ends on the earlier
      // one's target and not on the colour asked for. If several are running, the last in the list
      // decides.
      controller->to = earlier.controller->to;
      Abandon(earlier);
    }
  }
  controller->sequence = ++State().lastSequence;
  Run(controller);
  return controller;
}

void StopColorAnimations() {
  while (!State().active.empty()) Abandon(State().active.back());
}

}  // namespace kiv
