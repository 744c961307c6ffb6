// Coordinates, and the size that the form keeps. A resize cannot be refused once it has begun, so
// the sizing rules are given to the window manager as limits.
#include <QMenuBar>
#include <QWindow>

#include "kiv/forms/status_bar.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

constexpr int kLargestSide = 16000;
constexpr int kSmallestSharePercent = 20;
constexpr auto kResizeSettleTime = std::chrono::milliseconds(200);

// Levels of ProposeWidthStretch.
constexpr int kTickerOrChartLevel = 2;
constexpr int kFirstLevelWithoutOpinion = 6;

int Smallest_Side(int initial, bool hasPercent, int percent) {
  return initial * (hasPercent ? percent : kSmallestSharePercent) / 100;
}

int Within_Reason(int side) { return std::clamp(side, 1, kLargestSide); }

}  // namespace

ConvertedCoord Ventana::XToPixels(const Coordinate& x, const CVentanaControl* control) const {
  AxisFrame frame{Axis::X, cell_.width, x.parent.value_or(UsableSize()).width};
  if (control && x.attr && x.attr->placeFlags & kAfterPreviousControl) {
    if (const CVentanaControl* previous = PreviousShownControl(*control)) {
      const Rect bounds = previous->Bounds();
      frame.previousEnd = previous->TakesNoWidth() ? bounds.left : bounds.right;
    }
  }
  return Convert_Coordinate(x, frame);
}

ConvertedCoord Ventana::YToPixels(const Coordinate& y) const {
  return Convert_Coordinate(
      y, {Axis::Y, cell_.height, y.parent.value_or(UsableSize()).height, hiddenTickerHeight_});
}

int Ventana::CodeToPixels(Axis axis, EncodedCoord code) const {
  return Code_To_Pixels(axis, code, axis == Axis::X ? cell_.width : cell_.height);
}

Size Ventana::UsableSize() const { return {width(), std::max(height() - GetStatusBarHeight(), 0)}; }

int Ventana::GetStatusBarHeight() const {
  return statusBar_ && !statusBar_->isHidden() && !IsAppBar() ? statusBar_->height() : 0;
}

Size Ventana::FrameExtents() const {
  const Size frame = Frame_Margins_Of(*this).Extent();
  return {frame.width, frame.height + GetStatusBarHeight()};
}

void Ventana::ExtendLayout(const Rect& bounds, int extraHeight) {
  layoutSize_.width = std::max(layoutSize_.width, bounds.right);
  layoutSize_.height = std::max(layoutSize_.height, bounds.bottom + extraHeight);
}

void Ventana::ResizeUsableArea(Size size) {
  const QSize whole(Within_Reason(size.width), Within_Reason(size.height + GetStatusBarHeight()));
  setMinimumSize(minimumSize().boundedTo(whole));
  setMaximumSize(maximumSize().expandedTo(whole));
  resize(whole);
  LayoutContents();
  UpdateSizeLimits();
}

void Ventana::PlaceWindow(const Rect& windowRect) {
  const Size extents = FrameExtents();
  move(To_QPoint(windowRect.TopLeft()));
  ResizeUsableArea({windowRect.Width() - extents.width, windowRect.Height() - extents.height});
}

void Ventana::LayoutContents() {
  const Size whole = From_QSize(size());
  if (ending_ || std::exchange(laidOutSize_, whole) == whole) return;
  if (menuBar_) menuBar_->setGeometry(0, 0, whole.width, menuHeight_);
  if (statusBar_) {
    const int barHeight = statusBar_->height();
    statusBar_->setGeometry(0, whole.height - barHeight, whole.width, barHeight);
    statusBar_->LayoutParts();
  }
  for (const auto& control : controls_) {
    if (control->IsAlive()) control->Layout();
  }
  if (IsFrameless()) ShapeFrameless();
}

void Ventana::resizeEvent(QResizeEvent*) {
  if (!created_ || laidOutSize_ == From_QSize(size())) return;
  StopFlashing(true);
  LayoutContents();
  Set_Timer(Handle(), kResizeSettledTimer, kResizeSettleTime);
}

// Lets a record block round the height to whole rows, once the user has let go of the frame.
void Ventana::SettleSize() {
  Kill_Timer(Handle(), kResizeSettledTimer);
  if (ending_ || IsAppBar() || windowState() != Qt::WindowNoState) return;
  const Size settled = OfferSize({UsableSize()});
  if (settled != UsableSize()) ResizeUsableArea(settled);
}

Size Ventana::OfferSize(SizeProposal proposal) {
  ForEachControl([&](CVentanaControl& control) { control.OnWindowSized(proposal); });
  return proposal.size;
}

SizeLimits Ventana::CurrentSizeLimits() {
  const ObjectAttr& attr = definition_->attr;
  const Size current = UsableSize();
  SizeLimits limits{
      {Smallest_Side(initialSize_.width, attr.placeFlags & kWidthInPercent, attr.widthPercent),
       Smallest_Side(initialSize_.height, attr.placeFlags & kHeightInPercent, attr.heightPercent)},
      {maximumSize_.width > 0 ? maximumSize_.width : kLargestSide,
       maximumSize_.height > 0 ? maximumSize_.height : kLargestSide}};
  if (sizingMode_ == SizingMode::Resizable) {
    ForEachControl([&](CVentanaControl& control) { control.FitToWorkArea(limits); });
  }

  // A ticker or a chart overrules what the definition fixes, unless it fixes both.
  const uint16_t fixed = widthLevel_ == kTickerOrChartLevel ? 0 : definition_->container.flags4;
  const bool sizable = hasSizingFrame_ && heightResizable_ && !IsAppBar();
  if (!sizable || !widthFollows_ || fixed & window_flags::kFixedWidth) {
    limits.minimum.width = limits.maximum.width = current.width;
  }
  if (!sizable || sizingMode_ == SizingMode::Fixed || fixed & window_flags::kFixedHeight) {
    limits.minimum.height = limits.maximum.height = current.height;
  }
  return limits;
}

void Ventana::UpdateSizeLimits() {
  if (!created_) return;
  const SizeLimits limits = CurrentSizeLimits();
  auto whole = [this](Size usable) {
    return QSize(Within_Reason(usable.width), Within_Reason(usable.height + GetStatusBarHeight()));
  };
  setMinimumSize(whole(limits.minimum).boundedTo(size()));
  setMaximumSize(whole(limits.maximum).expandedTo(minimumSize()));
  setBaseSize(minimumSize());
  if (windowHandle()) windowHandle()->setBaseSize(minimumSize());
  setSizeIncrement(To_QSize(limits.increment));
  LayoutContents();
}

void Ventana::ProposeWidthStretch(bool follows, int level) {
  if (level <= widthLevel_) return;
  widthLevel_ = level;
  if (level < kFirstLevelWithoutOpinion) widthFollows_ = follows;
}

bool Ventana::KeepsStoredWidth() const {
  return widthFollows_ || widthLevel_ == kTickerOrChartLevel;
}

bool Ventana::KeepsStoredHeight(SizingMode mode) const {
  return mode == SizingMode::Resizable && heightResizable_;
}

void Ventana::UpdateSizingStyle() {
  hasSizingFrame_ = FindControl(std::mem_fn(&CVentanaControl::WantsSizableWindow)) != nullptr;
  UpdateSizeLimits();
}

void Ventana::SystemMenuLimit(MenuLimit limit) {
  if (limit == MenuLimit::Size) {
    hasSizingFrame_ = false;
    return UpdateSizeLimits();
  }
  const Qt::WindowType hint = limit == MenuLimit::Maximize   ? Qt::WindowMaximizeButtonHint
                              : limit == MenuLimit::Minimize ? Qt::WindowMinimizeButtonHint
                                                             : Qt::WindowCloseButtonHint;
  // The window's own flags change without hiding it, as the widget's would.
  if (QWindow* window = windowHandle()) {
    window->setFlag(hint, false);
    overrideWindowFlags(window->flags());
  } else {
    setWindowFlag(hint, false);
  }
}

void Ventana::AdjustHeightForTicker(bool doubled, int bandHeight, bool hide) {
  const int change = !hide ? bandHeight : (doubled ? -2 * bandHeight : -bandHeight);
  hiddenTickerHeight_ = hide ? bandHeight : 0;
  layoutSize_.height += change;
  ResizeUsableArea({UsableSize().width, UsableSize().height + change});
}

int Ventana::FreeSpace(int position, Side side) {
  int space = side == Side::Left ? position : width() - position;
  ForEachControl([&](const CVentanaControl& control) {
    const Rect bounds = control.Bounds();
    if (side == Side::Left && bounds.left < position)
      space = std::min(space, position - bounds.right);
    if (side == Side::Right && bounds.right > position)
      space = std::min(space, bounds.left - position);
  });
  return std::max(space, 0);
}

void Ventana::StretchControls() {
  ForEachControl([this](CVentanaControl& stretched) {
    if (!stretched.WantsInitList() || stretched.IsHidden()) return;
    Rect reach = stretched.Bounds();
    ++reach.right;
    const CVentanaControl* nearest = nullptr;
    ForEachControl([&](const CVentanaControl& other) {
      const Rect bounds = other.Bounds();
      if (other.IsHidden() || &other.GetParentWindow() != &stretched.GetParentWindow()) return;
      if (bounds.left <= reach.left || !bounds.Meets(reach)) return;
      if (nearest == nullptr || bounds.left < nearest->Bounds().left) nearest = &other;
    });
    if (nearest) stretched.StretchToWindow(*nearest);
  });
}

}  // namespace kiv
