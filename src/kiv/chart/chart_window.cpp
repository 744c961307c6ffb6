/*
 * Keeps a laid-out scene and a pixmap of it, and paints the crosshair, tracking marks and zoom
 * buttons freshly over that pixmap. A change or a resize drops both, and the next paint or
 * question about the scene builds them again. Timers carry the delayed work: refreshing axis
 * ranges, handing over cursor events, undoing the zoom and showing the tip.
 */
#include "kiv/chart/chart_window.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "kiv/chart/chart_style.h"
#include "kiv/chart/scene_painting.h"
#include "kiv/chart/value_text.h"
#include "kiv/look/colour_scheme.h"
#include "kiv/toolkit/logical_font.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/clock.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

constexpr auto kRangePeriod = 60s;
constexpr int kDotted = 2;
constexpr double kZoomButtonInset = 6;
constexpr double kIdleZoomButtonOpacity = 0.5;  // it stands over the points
constexpr QPoint kTipOffset(14, 14);

constexpr std::pair<std::string_view, OwnPicture> kZoomPictures[] = {
    {"%ZOOM", OwnPicture::Zoom}, {"%ZOOMPH", OwnPicture::ZoomIn}, {"%ZOOMMH", OwnPicture::ZoomOut}};

}  // namespace

CQChart::CQChart(QWidget* parent, int controlId, ChartOwner& owner)
    : QWidget(parent),
      MessageTarget(this, controlId),
      owner_(owner),
      lastCursorEvent_(Elapsed_Micros()) {
  setFont(Make_Font(Default_Logical_Font()));
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetTabStop(true);
}

void CQChart::BeginConfigure() { trackedPoint_.reset(); }

void CQChart::ApplyStyle(const CodeRef& style) {
  chart::ChartColours colours = GetAppearance().colours;
  // Works on a copy, because resolving can run program code that reaches this chart; the colours
  // are put in place only once they are complete.
  chartPen_ = chart::Apply_Chart_Style(style, colours);
  Colours() = colours;
  OnChanged();
}

void CQChart::EnableZoomButtons(bool enable) {
  zoomEnabled_ = enable;
  if (!enable) return;
  // The pictures' order matches ZoomHalf: idle, upper half, lower half. The built-in picture steps
  // in when the named one does not load.
  for (size_t i = 0; i < zoomImages_.size(); ++i) {
    zoomImages_[i].Clear();
    if (!zoomImages_[i].Load(kZoomPictures[i].first)) {
      zoomImages_[i].LoadResourceImage(kZoomPictures[i].second);
    }
  }
  hoveredHalf_ = kNoHalf;
}

// A burst of changes costs one new picture and one new set of date labels.
void CQChart::OnChanged() {
  DropPicture();
  // OnTimer leaves this timer running, so it is started once and the flag is not cleared here.
  if (!std::exchange(rangeTimerRuns_, true)) Set_Timer(Handle(), kRangeTimer, kRangePeriod);
}

void CQChart::DropPicture() {
  // No scene means that the picture was already dropped, so further changes in a burst cost
  // nothing until the next GetScene.
  if (!scene_) return;
  scene_.reset();
  picture_ = {};
  update();
}

void CQChart::AskAxisRange(size_t pane, chart::AxisNumber axis) {
  if (IsAlive()) owner_.UpdateAxisRange(pane, axis);
}

const chart::Scene& CQChart::GetScene() {
  if (!scene_) {
    // The labels come first, so that the scene is laid out with texts made for the present width.
    RelabelTimeAxes(width(), chart::Format_Date);
    scene_ = std::make_unique<chart::Scene>(*this, size(), font(), zooms_);
  }
  return *scene_;
}

std::optional<int64_t> CQChart::OnMessage(Message& message) {
  switch (message.number) {
    case VWM_REFRESH_LABEL: owner_.RefreshBoundConstantLine(message.lParam); return 1;
    case VWM_CHART_UPDATE: holdFlag_ = message.wParam != 0; return 0;
    default: return std::nullopt;
  }
}

void CQChart::OnTimer(int id) {
  // Killed before its work is done, so that a timer which that work starts again is not killed
  // with it.
  if (id != kRangeTimer) Kill_Timer(Handle(), id);
  switch (id) {
    case kRangeTimer:
      for (size_t pane = 0; pane < GetPaneCount(); ++pane) RefreshRanges(pane);
      break;
    case kCursorEventTimer: RunPendingCursorEvents(); break;
    case kZoomResetTimer:
      zooms_ = chart::kNoZooms;
      DropPicture();
      break;
    case kTipTimer:
      // The mouse may have left since the timer was set.
      if (mouse_) ShowTip(*mouse_);
      break;
  }
}

// Not Qt's shared tip, which would frame the table in the desktop's colours.
void CQChart::ShowTip(QPointF at) {
  if (tip_ == nullptr) {
    tip_ = new QLabel(this, Qt::ToolTip | Qt::WindowTransparentForInput);
    tip_->setTextFormat(Qt::RichText);
  }
  tip_->setPalette(QPalette(To_QColor(Colours().tipBack)));
  tip_->setText(tipText_);
  tip_->adjustSize();

  const QPoint pointer = mapToGlobal(at.toPoint());
  const QRect desktop = screen()->availableGeometry();
  QRect place(pointer + kTipOffset, tip_->size());
  // A tip that would leave the screen goes to the other side of the pointer. With the pointer at x
  // 1900, a tip 100 wide and a desktop ending at 1919, the right edge would be 2013, so it moves
  // to 1886.
  if (place.right() > desktop.right()) place.moveRight(pointer.x() - kTipOffset.x());
  if (place.bottom() > desktop.bottom()) place.moveBottom(pointer.y() - kTipOffset.y());
  tip_->move(place.topLeft());
  tip_->show();
}

void CQChart::hideEvent(QHideEvent*) { SetTip({}); }

void CQChart::resizeEvent(QResizeEvent*) { OnChanged(); }

// What follows the mouse is drawn over a kept picture.
void CQChart::paintEvent(QPaintEvent*) {
  const chart::Scene& scene = GetScene();
  // The pixmap is held in device pixels and is also made again when the window moves to a screen
  // with another pixel ratio.
  if (picture_.isNull() || picture_.devicePixelRatio() != devicePixelRatio()) {
    picture_ = QPixmap(size() * devicePixelRatio());
    picture_.setDevicePixelRatio(devicePixelRatio());
    QPainter painter(&picture_);
    Paint_Scene(painter, scene);
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
  // A chart pen that draws nothing does not hide the crosshair; the dotted default takes its
  // place.
  const bool hasPen = chartPen_ && chartPen_->style != LineAttribute::kInvisible &&
                      chartPen_->style != LineAttribute::kNoPen;
  Draw_Tracking_Overlay(painter, scene, GetTracking(),
                        hasPen ? *chartPen_ : chart::Pen{Colours().crosshair, 1, kDotted});
  if (zoomEnabled_) PaintZoomButtons(painter);
}

QRectF CQChart::ZoomButtonOf(const chart::PaneView& pane) const {
  // An empty rectangle stands for "no button" and is skipped when painting. Among panes that share
  // a leader, only the leader itself has one.
  if (!zoomEnabled_ || pane.series.empty() || pane.leader != pane.index) return {};
  QRectF button({}, To_QSize(zoomImages_[kNoHalf].Extent()));
  button.moveBottomLeft(pane.plot.bottomLeft() + QPointF(kZoomButtonInset, -kZoomButtonInset));
  return button;
}

void CQChart::PaintZoomButtons(QPainter& painter) {
  for (const chart::PaneView& pane : GetScene().Panes()) {
    const QRectF button = ZoomButtonOf(pane);
    if (button.isEmpty()) continue;
    // The hovered half is kept once for the whole chart, so the button must also contain the
    // mouse, or every pane's button would light up.
    const ZoomHalf state = mouse_ && button.contains(*mouse_) ? hoveredHalf_ : kNoHalf;
    painter.setOpacity(state == kNoHalf ? kIdleZoomButtonOpacity : 1);
    zoomImages_[state].DrawAt(painter, From_QPoint(button.topLeft().toPoint()), ColourKey::None);
  }
}

}  // namespace kiv
