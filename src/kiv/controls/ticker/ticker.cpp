/*
 * Moves a line of text through a band on the form, at a speed set by the clock and not by the
 * number of timer messages. Tick works off the steps that have fallen due, each Step first lets
 * Refill fetch and draw text, and the band is painted once afterwards. due_ says when the next
 * step is owed, while stopped_, hidden_ and endOfData_ decide how the ticker goes on. Redisplay
 * gets a stopped ticker going again.
 */
#include "kiv/controls/ticker/ticker.h"

#include "kiv/controls/ticker/install.h"
#include "kiv/controls/ticker/ticker_window.h"
#include "kiv/forms/container_visibility.h"
#include "kiv/forms/control_factory.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/look/named_font.h"
#include "kiv/toolkit/loop.h"
#include "qz/base/clock.h"
#include "qz/interpreter/errors.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kCyclic = 0x0800;  // of ObjectContainer::flags2

// In pixels a second.
constexpr int kUsualSpeed = 80;
constexpr int kTopSpeed = 20000;

constexpr int kFrameTimer = 1503;
constexpr auto kFramePeriod = 10ms;
// It catches up on this many intervals (a step takes two) or this much time, whichever is more,
// and gives up beyond.
constexpr int kMostIntervalsBehind = 51;
constexpr std::chrono::microseconds kMostTimeBehind = 100ms;
constexpr auto kWaitForData = 1s;
constexpr int kHighestBand = 400;

// Fetching text runs procedures, between whose statements every ticker is ticked.
bool refilling = false;

std::chrono::microseconds Now() { return std::chrono::microseconds(Clock_Read_Counter().Total()); }

int Screen_Width() { return Monitors().front().workArea.Width(); }

// A screen of 1920 allows 2560, which is less than the 3840 that Create passes to the surface.
int Widest_Form() { return Screen_Width() * 4 / 3; }

int Natural_Height(const QFont& tripledFont) {
  const QFontMetrics metrics(tripledFont);
  return metrics.height() + 2 * kEdgeSize +
         (metrics.leading() > 0 ? metrics.leading() : kBorderSize);
}

}  // namespace

void CVentanaControlTicker::Create() {
  const ObjectDef& definition = GetDefinition();
  Ventana& form = GetVentana();
  MakeWindow<Our_CTicker>(*this);
  // The font comes before the height, which is taken from it when the definition gives none.
  UseFontStyle(Eval_Composite_Text(definition.container.fontStyle, ""));

  const Point origin = ComputeOrigin();
  const int width = ComputeWidth().value_or(0);
  const int height = std::min(ComputeHeight().value_or(Natural_Height(font_->font)), kHighestBand);
  Place(Rect::At(origin, {width, height}));
  form.ExtendLayout(Bounds());
  if (!rightMargin_) rightMargin_ = std::max(form.UsableSize().width - Bounds().right, 0);

  surface_.emplace(size_.height, 2 * Screen_Width());
  surface_->SetBandWidth(size_.width);
  // Other methods take a filled line_ as the sign that the surface exists too, so it is made
  // second.
  line_.emplace(definition);
  ApplyStyle();
  BindData(definition.attr.label);
  SetSpeed();
  UpdateVisibility(/*onRedisplay=*/false);
  if (IsAlive() && (definition.container.flags2 & window_flags::kLive)) Add_Live_Control(*this);
}

void CVentanaControlTicker::UseFontStyle(std::string_view style) {
  font_ = &Get_Ticker_Font(GetDefinition().container.fontGroup, style, TickerSurface::kSubPixels);
}

void CVentanaControlTicker::SetSpeed() {
  auto [speed, error] = Eval_Expr_Short(GetDefinition().container.speed);
  Raise_Runtime_Error(error);
  // A speed out of range is replaced, not clamped: 0 and 20001 both give 80.
  if (speed < 1 || speed > kTopSpeed) speed = kUsualSpeed;
  // At 80 pixels a second a pixel has 12500 microseconds, shared among its kSubPixels steps.
  stepTime_ = Micros(1s) / (speed * TickerSurface::kSubPixels);
}

void CVentanaControlTicker::ApplyStyle() {
  if (!line_) return;
  const Colour back = Ticker_Colours(GetDefinition().container.style).back;
  surface_->Clear(back == kColourTransparent ? GetVentana().BackColour() : back);
  line_->Clear();
  // The cleared band starts from now and has no old steps to catch up on.
  due_ = Now();
  Band().update();
}

void CVentanaControlTicker::Redisplay(int) {
  if (!line_ || !IsShown() || !IsAlive()) return;
  constexpr int kStepsOfRest = 2;
  // After the end of the data due_ may lie up to a second ahead, which would hold back the new
  // text. stopped_ stands first so that it is cleared in either case.
  if (std::exchange(stopped_, false) || endOfData_) due_ = Now();
  endOfData_ = false;
  stepsToSkip_ += kStepsOfRest;
  SetSpeed();
  UpdateVisibility(/*onRedisplay=*/true);
  // The new text is fetched at once; the first of the steps of rest is this one.
  if (hidden_ || refilling || !IsAlive()) return;
  Step();
  if (!IsAlive()) return;
  UpdateTimer();
  Paint_Now(Band());
  lastPaint_ = Now();
}

void CVentanaControlTicker::UpdateVisibility(bool onRedisplay) {
  const bool wasHidden = std::exchange(hidden_, Container_Is_Hidden(*this));
  if (hidden_ && HasFocus()) GetVentana().FocusPrevious(GetDefinition());
  if (wasHidden && !hidden_) ApplyStyle();
  if (!IsAlive()) return;
  Band().setVisible(!hidden_);
  LendHeight(onRedisplay);
  UpdateTimer();
}

// The form is lower by the band while a live ticker is hidden.
void CVentanaControlTicker::LendHeight(bool onRedisplay) {
  if (!(GetDefinition().container.flags2 & window_flags::kLive)) return;
  // Acts only on a change, so that the form's height is adjusted once however often the ticker is
  // redisplayed.
  if (std::exchange(heightIsLent_, hidden_) == hidden_) return;
  GetVentana().AdjustHeightForTicker(onRedisplay, size_.height, hidden_);
  if (!hidden_) Layout();
}

void CVentanaControlTicker::UpdateTimer() {
  const bool moves = !hidden_ && !stopped_;
  if (std::exchange(timerRuns_, moves) == moves) return;
  if (moves) {
    Set_Timer(Handle(), kFrameTimer, kFramePeriod);
  } else {
    Kill_Timer(Handle(), kFrameTimer);
  }
}

void CVentanaControlTicker::Layout() {
  if (!line_) return;
  if (relativeFlags_ & (kColumnRelative | kRowRelative)) ComputeOrigin();
  const bool inPercent = GetDefinition().attr.placeFlags & kWidthInPercent;
  const int width = inPercent ? ComputeWidth().value_or(0)
                              : GetVentana().UsableSize().width - origin_.x - *rightMargin_;
  Place(Rect::At(origin_, {width, size_.height}));
  surface_->SetBandWidth(size_.width);
}

void CVentanaControlTicker::OnWindowSized(SizeProposal& proposal) {
  proposal.size.width = std::min(proposal.size.width, Widest_Form());
}

void CVentanaControlTicker::FitToWorkArea(SizeLimits& limits) {
  limits.maximum.width = std::min(limits.maximum.width, Widest_Form());
}

void CVentanaControlTicker::Tick() {
  // The refilling flag is shared by all tickers, so none moves while one of them is fetching text.
  if (!timerRuns_ || refilling || !IsShown() || !GetVentana().IsCreated()) return;
  const Micros now = Now();
  if (now < due_ || now - lastPaint_ < kFramePeriod / 2) return;
  // With steps of 5000 microseconds the limit is 51 * 5000 / 2 = 127500; with 1000 it would be
  // 25500, so the 100 ms apply. Beyond the limit the missed steps are dropped.
  if (now - due_ > std::max(kMostIntervalsBehind * stepTime_ / 2, kMostTimeBehind)) due_ = now;

  // At 10 ms behind and 4 ms a step, three steps run, for -10, -6 and -2, and due_ ends 2 ms
  // ahead.
  while (due_ <= now && !stopped_ && IsAlive()) {
    due_ += stepTime_;
    Step();
  }
  if (!IsAlive()) return;
  UpdateTimer();
  Paint_Now(Band());
  lastPaint_ = Now();
}

void CVentanaControlTicker::Step() {
  Refill();
  if (endOfData_ && surface_->TextAhead() < TickerSurface::kSubPixels) {
    // Without kCyclic the timer ends after this, until Redisplay clears the flag.
    stopped_ = !(GetDefinition().container.flags2 & kCyclic);
    due_ += kWaitForData;
  } else if (stepsToSkip_ > 0) {
    // A step of rest uses up its time but leaves the text where it is.
    --stepsToSkip_;
  } else {
    surface_->Step();
  }
}

void CVentanaControlTicker::Refill() {
  auto wantsText = [this] {
    // A pixel or less of text ahead asks for more. Once the data has run out, and even after a
    // Redisplay, the surface is filled up to half as well.
    return surface_->TextAhead() <= TickerSurface::kSubPixels ||
           (hasRunDry_ && !surface_->IsHalfFull());
  };
  refilling = true;
  // Fetching runs program code, so the control is tested before each round.
  while (IsAlive() && wantsText()) {
    if (!line_->Text().empty()) {
      if (!surface_->Draw(*line_, font_->font)) break;
    } else if (endOfData_) {
      break;
    } else if (!line_->Refill()) {
      endOfData_ = hasRunDry_ = true;
    }
  }
  refilling = false;
}

void Install_Tickers() { Register_Control<CVentanaControlTicker>(ControlKind::Ticker); }

}  // namespace kiv
