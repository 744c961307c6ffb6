#include "kiv/forms/live_controls.h"

#include <algorithm>
#include <vector>

#include "kiv/forms/control_kinds.h"

namespace kiv {
namespace {

// A list that may change while it is walked, also by a walk nested in the first.
template <typename Control>
class ControlList {
 public:
  void Add(Control& control) {
    if (std::ranges::find(controls_, &control) == controls_.end()) controls_.push_back(&control);
  }

  void Remove(const CVentanaControl& control) {
    for (Control*& entry : controls_) {
      if (entry == &control) entry = nullptr;
    }
    CloseGaps();
  }

  template <typename Action>
  void ForEach(Action action) {
    ++walks_;
    for (size_t i = 0; i < controls_.size(); ++i) {
      if (controls_[i] && controls_[i]->IsAlive()) action(*controls_[i]);
    }
    --walks_;
    CloseGaps();
  }

 private:
  void CloseGaps() {
    if (walks_ == 0) std::erase(controls_, nullptr);
  }

  std::vector<Control*> controls_;
  int walks_ = 0;
};

ControlList<CVentanaControl> liveControls;
ControlList<Ticker> tickers;

}  // namespace

void Add_Live_Control(CVentanaControl& control) { liveControls.Add(control); }

void Remove_Live_Control(CVentanaControl& control) { liveControls.Remove(control); }

void Refresh_Live_Controls() {
  liveControls.ForEach([](CVentanaControl& control) { control.Redisplay(); });
}

void Register_Ticker(Ticker& ticker) { tickers.Add(ticker); }

void Unregister_Ticker(CVentanaControl& ticker) { tickers.Remove(ticker); }

void Refresh_All_Tickers() {
  tickers.ForEach([](Ticker& ticker) { ticker.Tick(); });
}

}  // namespace kiv
