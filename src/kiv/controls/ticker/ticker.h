// The ticker: a band through which the program's text runs from right to left.
#pragma once

#include <chrono>
#include <optional>

#include "kiv/controls/ticker/ticker_line.h"
#include "kiv/controls/ticker/ticker_surface.h"
#include "kiv/forms/control_kinds.h"

namespace kiv {

// The pointer has entered the band. A procedure that takes this holds the text still meanwhile.
inline constexpr KeyCode kEventTickerEntered = 1711;

class CVentanaControlTicker : public Ticker {
 public:
  using Ticker::Ticker;

  void Create() override;
  void Redisplay(int argument = 0) override;
  void ApplyStyle() override;
  void Layout() override;
  void OnWindowSized(SizeProposal& proposal) override;
  void FitToWorkArea(SizeLimits& limits) override;
  // Takes all the steps that are due, and paints once.
  void Tick() override;

  void UseFontStyle(std::string_view style);
  TickerSurface& Surface() { return *surface_; }
  // For want of text, until the next redisplay.
  bool IsStopped() const { return stopped_; }

 private:
  using Micros = std::chrono::microseconds;

  QWidget& Band() const { return GetWnd()->Widget(); }
  void SetSpeed();
  void UpdateVisibility(bool onRedisplay);
  void LendHeight(bool onRedisplay);
  void UpdateTimer();
  void Step();
  void Refill();

  std::optional<TickerLine> line_;
  std::optional<TickerSurface> surface_;
  Micros stepTime_{};
  Micros due_{};
  Micros lastPaint_{};
  int stepsToSkip_ = 0;
  bool endOfData_ = false;
  bool hasRunDry_ = false;  // from then on it fetches far ahead
  bool stopped_ = false;
  bool timerRuns_ = false;
  bool heightIsLent_ = false;
};

}  // namespace kiv
