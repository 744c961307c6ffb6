// The pass that moves the running effects on.
#include "kiv/effects/engine.h"

#include "kiv/effects/effects.h"
#include "kiv/toolkit/immortal.h"
#include "qz/base/clock.h"
#include "qz/interpreter/run.h"

namespace kiv {
namespace {

using Kind = EfectoStep::Kind;
using Request = EfectoEntry::Request;

constexpr EffectTime kConditionInterval = std::chrono::milliseconds(700);
constexpr EffectTime kSlowestLockedInterval = std::chrono::seconds(1);
constexpr EffectTime kAtOnce{};
constexpr EffectTime kNoTime{};

struct Engine {
  EffectList effects;
  std::map<EffectTime, EffectTime> blinkAnchors;  // by interval
  bool suspended = false;
  bool refreshing = false;
  bool inPass = false;
};

Engine& engine = Immortal<Engine>();

EffectTime Now() { return EffectTime(Clock_Read_Counter().Total()); }

// The payload of the effect messages. A queued message must neither keep its effect nor, when it is
// dropped with its window, keep the effect from ending.
class EffectTicket : public RunningEffect {
 public:
  EffectTicket(const EfectoEntryPtr& entry, bool posted)
      : entry_(entry),
        cell_{.column = entry->site.segment,
              .row = entry->site.row,
              .file = entry->site.file,
              .view = entry->site.view},
        pending_(posted) {
    if (posted) ++entry->pendingPosts;
  }
  ~EffectTicket() override { EffectTicket::StepHandled(); }

  EfectoEntryPtr Entry() const {
    const EfectoEntryPtr entry = entry_.lock();
    return entry && !entry->removed ? entry : nullptr;
  }

  bool HasColourMode() const override {
    return Entry() && Entry()->Step().colourMode != EfectoStep::ColourMode::None;
  }
  EffectColours Colours() const override {
    return Entry() ? Entry()->Colours() : EffectColours{.ended = true};
  }
  CachedImage CurrentImage() const override { return Entry() ? Entry()->CurrentImage() : nullptr; }
  // Kept from the start, so that the cell is known after its effect has gone.
  EffectCell Cell() const override { return cell_; }
  bool RestorePersistents() override {
    const EfectoEntryPtr entry = Entry();
    if (!entry || !entry->persistentList) return false;
    Efecto_Restore_Persistents(*entry);
    return true;
  }
  void StepHandled() override {
    if (std::exchange(pending_, false) && Entry()) --Entry()->pendingPosts;
  }

 private:
  std::weak_ptr<EfectoEntry> entry_;
  EffectCell cell_;
  bool pending_;
};

Message Effect_Message(uint32_t number, const EfectoEntryPtr& entry, bool posted = false) {
  return {.number = number,
          .payload = RunningEffectPtr(std::make_shared<EffectTicket>(entry, posted))};
}

void Tell_Owner(const EfectoEntryPtr& entry, uint32_t number) {
  Message message = Effect_Message(number, entry);
  Send_Message(entry->site.window, message);
}

// `lookIsRestored`: the effect has ended while it showed the controls' own colours.
void Tell_Targets(const EfectoEntryPtr& entry, bool lookIsRestored = false) {
  for (size_t target = 0; target < entry->targets.size(); ++target) {
    entry->currentTarget = target;
    Message message = Effect_Message(VWM_EFECTO_APPLY, entry);
    message.lParam = lookIsRestored;
    Send_Message(entry->targets[target].window, message);
  }
}

void Flip_Toggle(EfectoStep& step) {
  if (step.interval != kNoTime) step.toggle ^= EfectoStep::kSwapped;
}

bool Waits_For_Start(const EfectoStep& step) {
  return step.start.isTimeOfDay && Clock_Time_Seconds() < step.start.seconds;
}

bool Is_Past_Its_End(const EfectoStep& step) {
  return step.end.isTimeOfDay && Clock_Time_Seconds() > step.end.seconds;
}

// The first of the moments origin + n * period that lies after `now`.
EffectTime Next_Beat(EffectTime origin, EffectTime period, EffectTime now) {
  return origin > now ? origin : now + period - (now - origin) % period;
}

// One entry's turn in a pass.
class Turn {
 public:
  Turn(EfectoEntryPtr entry, EffectTime now, bool mayRunCode)
      : entry_(std::move(entry)), now_(now), mayRunCode_(mayRunCode) {}

  void Take(bool checksCondition) {
    const Request request = std::exchange(entry_->request, Request::None);
    if (request == Request::End) return End();
    if (request == Request::Begin) return Begin();
    if (checksCondition && entry_->nextCheck != kEffectNever) {
      engine.effects.SetNextCheck(*entry_, now_ + kConditionInterval);
      if (entry_->StopConditionHolds()) return End();
    }
    if (entry_->removed || entry_->nextDue > now_) return;
    if (entry_->stepDue.value_or(kEffectNever) <= now_) return TakeNextStep();
    Play();
  }

 private:
  void Begin() {
    if (entry_->steps.front().kind == Kind::End) return End();
    EnterStep(0);
  }

  // An end step is never entered, since it is the step before it whose look must be undone.
  void TakeNextStep() {
    size_t next = entry_->currentStep + 1;
    if (next == entry_->steps.size() && entry_->repeats) next = 0;
    if (next == entry_->steps.size() || entry_->steps[next].kind == Kind::End) return End();
    EnterStep(next);
  }

  void EnterStep(size_t index) {
    entry_->Step().toggle = entry_->Step().initialToggle;
    entry_->currentStep = index;
    entry_->ended = false;
    entry_->stepDue.reset();
    entry_->nextChange = std::min(entry_->nextChange, now_);
    Play();
  }

  void Play() {
    const EfectoStep& step = entry_->Step();
    if (Waits_For_Start(step)) return WakeAt(now_ + kConditionInterval);
    if (Is_Past_Its_End(step)) return End();

    const bool begins = !entry_->stepDue;
    if (begins) entry_->stepDue = step.duration == kNoTime ? kEffectNever : now_ + step.duration;
    if (step.interval == kNoTime) {
      if (begins) Show();
      const EffectTime watch = step.end.isTimeOfDay ? now_ + kConditionInterval : kEffectNever;
      return WakeAt(std::min(*entry_->stepDue, watch));
    }
    if (entry_->nextChange <= now_) {
      Show();
      entry_->nextChange = NextChange(begins);
      if (step.LastsOneChange()) entry_->stepDue = entry_->nextChange;
    }
    WakeAt(std::min(*entry_->stepDue, entry_->nextChange));
  }

  void Show() {
    if (entry_->Step().kind == Kind::Timed) return Advance_Image_Or_Value(entry_);
    Flip_Toggle(entry_->Step());
    Tell_Targets(entry_);
  }

  // Once in each cycle, a fast effect falls into step with all others of its interval.
  EffectTime NextChange(bool begins) const {
    const EfectoStep& step = entry_->Step();
    const bool fast = step.interval < kSlowestLockedInterval;
    const bool startsCycle =
        step.LastsOneChange() ? entry_->currentStep == 0 : step.toggle & EfectoStep::kSwapped;
    if (fast && startsCycle) {
      const auto anchor = engine.blinkAnchors.try_emplace(step.interval, now_ + step.interval);
      const int changesInCycle = step.LastsOneChange() && entry_->steps.size() != 2 ? 1 : 2;
      return Next_Beat(anchor.first->second, changesInCycle * step.interval, now_);
    }
    const bool keepsBeat = !begins || (fast && step.LastsOneChange());
    return Next_Beat(keepsBeat ? entry_->nextChange : now_, step.interval, now_);
  }

  void WakeAt(EffectTime time) {
    engine.effects.SetNextDue(*entry_, entry_->request == Request::None ? time : kAtOnce);
  }

  void End() {
    if (entry_->pendingPosts > 0 || (entry_->valueExpression && !mayRunCode_)) {
      return Request_Effect_End(*entry_);
    }
    const bool retries = entry_->ValueExpressionRetries();
    if (entry_->removed) return;
    if (retries) {
      // Left to the next pass, as an effect that is over at once would otherwise never let go.
      entry_->request = Request::Begin;
      return WakeAt(kAtOnce);
    }
    entry_->ended = true;
    RestoreLook();
    engine.effects.Remove(*entry_);
  }

  void RestoreLook() {
    EfectoStep& step = entry_->Step();
    const bool wasShowing = std::exchange(step.toggle, 0) != 0;
    if (wasShowing || step.kind == Kind::Blink) Tell_Targets(entry_, !wasShowing);
    if (step.kind != Kind::Timed) return;

    const bool hadValues = static_cast<bool>(std::exchange(entry_->persistentList, {}));
    const bool hadImages = !step.images.empty();
    if (hadImages) Tell_Owner(entry_, VWM_EFECTO_END_IMAGES);
    if (hadValues || step.colourMode != EfectoStep::ColourMode::None ||
        (!hadImages && entry_->site.file == 0)) {
      Tell_Owner(entry_, VWM_EFECTO_STEP);
    }
  }

  EfectoEntryPtr entry_;
  EffectTime now_;
  bool mayRunCode_;
};

// Stop conditions are asked of the entries whose check is due by `checkedBy`.
void Make_Pass(EffectTime now, bool mayRunCode, EffectTime checkedBy) {
  if (engine.suspended || std::exchange(engine.inPass, true)) return;
  for (const EfectoEntryPtr& entry : engine.effects.Waiting(now, checkedBy)) {
    const WindowHandle owner = entry->site.window;
    if (owner != WindowHandle::None && !Is_Alive(owner)) engine.effects.Remove(*entry);
    if (!entry->removed) Turn(entry, now, mayRunCode).Take(entry->nextCheck <= checkedBy);
  }
  engine.inPass = false;
}

}  // namespace

EffectList& Running_Effects() { return engine.effects; }

void Register_Effect(EfectoEntry entry) {
  const auto running = std::make_shared<EfectoEntry>(std::move(entry));
  const EffectTime now = Now();
  running->request = Request::Begin;
  running->nextChange = now;
  engine.effects.Add(running);
  engine.effects.SetNextDue(*running, kAtOnce);
  engine.effects.SetNextCheck(*running,
                              running->stopCondition ? now + kConditionInterval : kEffectNever);
  Make_Pass(now, /*mayRunCode=*/true, kEffectNever);
}

void Request_Effect_End(EfectoEntry& entry) {
  entry.request = Request::End;
  engine.effects.SetNextDue(entry, kAtOnce);
}

void Advance_Image_Or_Value(const EfectoEntryPtr& entry) {
  EfectoStep& step = entry->Step();
  Flip_Toggle(step);
  if (!step.images.empty()) {
    step.shownImage = step.shownImage ? (*step.shownImage + 1) % step.images.size() : 0;
  }
  Post_Message(entry->site.window, Effect_Message(VWM_EFECTO_STEP, entry, /*posted=*/true));
}

// This runs every few statements, so it leaves as early as it can.
void Efecto_Process_Due() {
  const EffectTime due = engine.effects.EarliestDue();
  const EffectTime check = engine.effects.EarliestCheck();
  if (due == kEffectNever && check == kEffectNever) return;
  const EffectTime now = Now();
  if (due > now && check > now) return;
  const bool idle = Dispatch_Is_Allowed();
  if (due <= now || idle) Make_Pass(now, idle, idle ? now : EffectTime::min());
}

bool Efecto_Suspend(bool suspended) { return std::exchange(engine.suspended, suspended); }

void Set_Refreshing(bool refreshing) { engine.refreshing = engine.suspended = refreshing; }

bool Is_Refreshing() { return engine.refreshing; }

}  // namespace kiv
