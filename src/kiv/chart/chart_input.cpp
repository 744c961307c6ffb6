// Any event that reaches the owner can change the model, and with it the scene. So each handler
// finishes with the scene first.
#include <QLabel>
#include <QMouseEvent>
#include <cmath>

#include "kiv/chart/chart_window.h"
#include "kiv/chart/point_tip.h"
#include "qz/base/clock.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

constexpr auto kZoomResetDelay = 30s;
constexpr auto kTipDelay = 300ms;
constexpr std::chrono::microseconds kCursorEventInterval = 335ms;
constexpr double kZoomPerStep = 0.8;
constexpr double kNarrowestZoom = 0.001;
constexpr double kNarrowestZoomOfSetRange = 0.1;

// Needs a pane with at least one series.
const chart::AxisView& X_Axis_Of(const chart::PaneView& pane) { return *pane.series.front().x; }

// Where the pixel lies in the part that is shown, from 0 to 1.
double Share_Of(const chart::PaneView& pane, QPointF at) {
  // Not clamped: a drag that leaves the plot gives less than 0 or more than 1.
  const chart::AxisView& x = X_Axis_Of(pane);
  return (pane.ToScreen(at).x() - x.lowPixel) / (x.highPixel - x.lowPixel);
}

// A scene point is an index into the present scene. The key in a PointRef lets Scene::Find look
// the point up again after the scene has changed.
chart::PointRef Ref_Of(const chart::Scene& scene, chart::ScenePoint point) {
  return {point.series, scene.Node(point).key};
}

}  // namespace

// --- Zooming and dragging

CQChart::ZoomHalf CQChart::ZoomHalfAt(QPointF at) {
  const chart::PaneView* pane = GetScene().PaneAt(at);
  // Without a pane the rectangle is empty and contains nothing. So a result other than kNoHalf
  // means that there is a pane at this pixel, which Press relies on.
  const QRectF button = pane ? ZoomButtonOf(*pane) : QRectF();
  if (!button.contains(at)) return kNoHalf;
  return at.y() > button.center().y() ? kLowerHalf : kUpperHalf;
}

void CQChart::SetZoom(size_t pane, double start, double width) {
  // Start and width are shares of the whole axis. The width must not exceed 1, or the bounds of
  // the clamp would cross. A start of 0.9 with a width of 0.3 is moved back to 0.7.
  start = std::clamp(start, 0.0, 1 - width);
  zooms_[pane] = {start, start + width};
  DropPicture();
}

// What is at that pixel stays there.
void CQChart::ZoomAt(const chart::PaneView& pane, QPointF at, double steps) {
  const chart::Zoom zoom = zooms_[pane.leader];
  // An axis with a range set by its view may be narrowed to a tenth, others to a thousandth.
  const double narrowest = X_Axis_Of(pane).axis->view ? kNarrowestZoomOfSetRange : kNarrowestZoom;
  const double width = std::clamp(zoom.Span() * std::pow(kZoomPerStep, steps), narrowest, 1.0);
  // With 0.2 to 0.7 shown and the pointer at share 0.4, one step in makes the width 0.4 and the
  // start 0.2 + 0.4 * 0.1 = 0.24. The pointer was over 0.2 + 0.4 * 0.5 = 0.4, and 0.24 + 0.4 * 0.4
  // is 0.4 again.
  SetZoom(pane.leader, zoom.low + Share_Of(pane, at) * (zoom.Span() - width), width);
}

void CQChart::DragTo(QPointF at) {
  const auto& panes = GetScene().Panes();
  // The scene may have changed since the press, so the pane's index is checked again.
  if (drag_->pane >= panes.size() || panes[drag_->pane].series.empty()) return;
  const chart::PaneView& pane = panes[drag_->pane];
  const double moved = Share_Of(pane, at) - Share_Of(pane, drag_->start);
  const double width = std::min(drag_->zoom.Span(), 1.0);
  // Worked out from the zoom at the press and not from the last move, so rounding does not pile
  // up. With 0.4 to 0.6 shown, a drag to the right by a quarter of the plot starts it at 0.4 -
  // 0.25 * 0.2 = 0.35.
  SetZoom(pane.leader, drag_->zoom.low - moved * width, width);
  Set_Timer(Handle(), kZoomResetTimer, kZoomResetDelay);
}

void CQChart::wheelEvent(QWheelEvent* event) {
  const chart::PaneView* pane = zoomEnabled_ ? GetScene().PaneAt(event->position()) : nullptr;
  if (pane == nullptr) return event->ignore();
  // One notch of a common wheel is one step. Finer wheels and touch pads give fractions, which the
  // power in ZoomAt accepts.
  ZoomAt(*pane, event->position(),
         event->angleDelta().y() / double{QWheelEvent::DefaultDeltasPerStep});
  Set_Timer(Handle(), kZoomResetTimer, kZoomResetDelay);
  // The pointer stayed where it was, but another point may now lie under it.
  OnToolHitTest(event->position());
}

// --- Buttons

bool CQChart::FirePointEvent(QPointF at, int code) {
  const std::optional<chart::ScenePoint> point = GetScene().PointAt(at);
  if (point) owner_.OnChartEvent(Ref_Of(GetScene(), *point), code);
  // Tells whether a point was hit, whatever the owner answered. The right button's handlers accept
  // the event by it, so elsewhere the parent widget gets the click.
  return point.has_value();
}

void CQChart::Press(QMouseEvent& event, bool isDouble) {
  const QPointF at = event.position();
  SetTip({});
  if (event.button() == Qt::RightButton)
    return event.setAccepted(FirePointEvent(at, WM_RBUTTONDOWN));
  if (event.button() != Qt::LeftButton) return event.ignore();

  const chart::PaneView* pane = GetScene().PaneAt(at);
  // The zoom button is tested first, so points beneath it cannot be clicked. Its upper half zooms
  // in and its lower half out, around the middle of the plot.
  if (const ZoomHalf half = ZoomHalfAt(at); half != kNoHalf) {
    return ZoomAt(*pane, pane->plot.center(), half == kUpperHalf ? 1 : -1);
  }
  // A drag starts where no point is hit, so points stay clickable in a zoomed pane. A pane shown
  // in full has nowhere to move.
  if (pane && zooms_[pane->leader].Span() < 1 && !GetScene().PointAt(at)) {
    drag_ = Drag{pane->index, at, zooms_[pane->leader]};
    return setCursor(Qt::SizeAllCursor);
  }
  FirePointEvent(at, isDouble ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN);
}

void CQChart::mousePressEvent(QMouseEvent* event) { Press(*event, false); }

// Qt sends this in place of the second press, so quick clicks on the zoom button each zoom.
void CQChart::mouseDoubleClickEvent(QMouseEvent* event) { Press(*event, true); }

void CQChart::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (event->button() == Qt::RightButton)
    return event->setAccepted(FirePointEvent(at, WM_RBUTTONUP));
  if (event->button() != Qt::LeftButton) return event->ignore();
  // Ends the drag and tells whether there was one; its release must not count as a click on a
  // point.
  if (std::exchange(drag_, std::nullopt)) return unsetCursor();
  if (ZoomHalfAt(at) == kNoHalf) FirePointEvent(at, ChartOwner::kPointClicked);
}

// --- Tracking

void CQChart::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  // The release may have gone to a form that the press opened.
  if (!(event->buttons() & Qt::LeftButton)) drag_.reset();
  if (drag_) {
    // Without a mouse position there is nothing to track, so GetTracking is empty while dragging.
    mouse_.reset();
    return DragTo(at);
  }
  // The pointer arrives at a stepped point only to the nearest pixel.
  if (steppedPoint_ && mouse_ && (at - *mouse_).manhattanLength() <= 1) return;
  steppedPoint_.reset();
  OnToolHitTest(at);
}

void CQChart::leaveEvent(QEvent*) {
  steppedPoint_.reset();
  if (IsAlive()) OnToolHitTest(std::nullopt);
}

std::optional<chart::ScenePoint> CQChart::PointUnderMouse() {
  if (!mouse_) return std::nullopt;
  // A point reached with the keys wins over the hit test, which could pick a neighbour at the same
  // pixel. If it is gone from the scene, the hit test decides.
  const auto stepped = steppedPoint_ ? GetScene().Find(*steppedPoint_) : std::nullopt;
  return stepped ? stepped : GetScene().PointAt(*mouse_);
}

chart::Tracking CQChart::GetTracking() {
  return mouse_ ? Track_Crosshair(GetScene(), *mouse_, PointUnderMouse()) : chart::Tracking{};
}

// Brings everything that depends on the pointer up to date: cursor shape, crosshair, tracked
// point, cursor texts and tip. The parts that may run the owner's code come last, and after them
// only the PointRef in hovered is used, not the tracking or scene points found before.
void CQChart::OnToolHitTest(std::optional<QPointF> at) {
  mouse_ = at;
  hoveredHalf_ = at ? ZoomHalfAt(*at) : kNoHalf;
  const chart::Tracking tracking = GetTracking();
  if (hoveredHalf_ != kNoHalf) {
    setCursor(Qt::PointingHandCursor);
  } else if (!tracking.lines.empty()) {
    setCursor(Qt::CrossCursor);
  } else {
    unsetCursor();
  }
  update();

  std::optional<chart::PointRef> hovered;
  if (const auto under = PointUnderMouse(); under && hoveredHalf_ == kNoHalf) {
    hovered = Ref_Of(GetScene(), *under);
  }
  trackedPoint_.reset();
  for (const chart::TrackedNode& node : tracking.nodes) {
    if (GetScene().Node(node.point).mirror) continue;
    const chart::PointRef point = Ref_Of(GetScene(), node.point);
    // The first tracked node that is no mirror is taken, unless the point under the mouse is among
    // them too. StepTrackedPoint starts from here.
    if (!trackedPoint_ || point == hovered) trackedPoint_ = point;
  }
  NoteCursorTexts(tracking);

  const bool wantsTip =
      hovered && IsAlive() && owner_.OnChartEvent(*hovered, ChartOwner::kPointHovered) != 0;
  const auto stillThere = wantsTip && IsAlive() ? GetScene().Find(*hovered) : std::nullopt;
  SetTip(stillThere ? Build_Point_Tooltip(GetScene(), *stillThere) : QString());
}

void CQChart::SetTip(QString text) {
  // Moving about on one point keeps its text, so neither the delay nor a visible tip starts over.
  if (text == tipText_) return;
  tipText_ = std::move(text);
  if (tip_) tip_->hide();
  Kill_Timer(Handle(), kTipTimer);
  if (!tipText_.isEmpty()) Set_Timer(Handle(), kTipTimer, kTipDelay);
}

// --- Cursor events

void CQChart::NoteCursorTexts(const chart::Tracking& tracking) {
  bool changed = false;
  auto note = [&](size_t series, std::vector<std::string> texts) {
    // Texts that wait for their turn are overwritten, so a procedure gets the latest and not each
    // one in between.
    CursorEvent& event = cursorEvents_[series];
    if (texts == event.texts) return;
    event = {std::move(texts), true};
    changed = true;
  };
  for (const chart::TrackedNode& node : tracking.nodes) note(node.point.series, node.texts);
  // Only leaving every pane empties the texts: the series of a pane that the mouse moved out of
  // into another go on showing what they were on.
  if (!mouse_ || GetScene().PaneAt(*mouse_) == nullptr) {
    for (size_t i = 0; i < SeriesCount(); ++i) {
      // As many empty texts as there were before: a series that had none compares equal and raises
      // no event.
      note(i, std::vector<std::string>(cursorEvents_[i].texts.size()));
    }
  }
  if (!changed) return;

  const std::chrono::microseconds elapsed(Elapsed_Micros() - lastCursorEvent_);
  if (elapsed > kCursorEventInterval) return RunPendingCursorEvents();
  // If the last event was 100 ms ago, the timer gets the other 235 ms. Rounding up keeps it from
  // ending a fraction too early.
  Set_Timer(Handle(), kCursorEventTimer,
            std::chrono::ceil<std::chrono::milliseconds>(kCursorEventInterval - elapsed));
}

void CQChart::RunPendingCursorEvents() {
  // Both conditions are read anew on each pass, since a procedure may close the window or change
  // the number of series.
  for (size_t i = 0; i < SeriesCount() && IsAlive(); ++i) {
    const chart::ChartCalcLine* line = Cursor_Line_Of(Series(i));
    // The exchange stands first so that the mark is cleared even for a series without a procedure.
    if (!std::exchange(cursorEvents_[i].pending, false) || !line || !line->procedure) continue;
    lastCursorEvent_ = Elapsed_Micros();
    // Copies, since the procedure may configure the chart again.
    owner_.RunCursorEvent(CodeRef(line->procedure), std::vector(cursorEvents_[i].texts));
  }
}

// --- Keys

bool CQChart::WantsKey(const KeyStroke& stroke) {
  return stroke.key == VK_LEFT || stroke.key == VK_RIGHT;
}

bool CQChart::OnKey(const KeyStroke& stroke) {
  if (!WantsKey(stroke)) return false;
  StepTrackedPoint(stroke.key == VK_RIGHT ? 1 : -1);
  return true;
}

void CQChart::StepTrackedPoint(int step) {
  const chart::Scene& scene = GetScene();
  const auto from = trackedPoint_ ? scene.Find(*trackedPoint_) : std::nullopt;
  if (!from) return;
  const chart::PointList& nodes = Series(from->series).Nodes();
  // Stepping left from node 0 ends the loop as well, because the comparison with size() is
  // unsigned and takes -1 for a huge number.
  for (chart::ScenePoint to{from->series, from->node + step}; to.node < nodes.size();
       to.node += step) {
    const QPointF pixel = scene.PixelOf(to);
    // Points that share a pixel with the starting one are skipped, so each key press visibly moves
    // the crosshair.
    if (nodes[to.node].mirror || pixel.toPoint() == scene.PixelOf(*from).toPoint()) continue;
    if (scene.PaneAt(pixel) == nullptr) return;
    // Set before the pointer moves, so that mouseMoveEvent recognises the move this causes and
    // keeps the point.
    steppedPoint_ = Ref_Of(scene, to);
    mouse_ = pixel;
    // Not every desktop lets a program move the pointer.
    QCursor::setPos(mapToGlobal(pixel.toPoint()));
    // Called directly, as a move event may not come. The loop must end here: the call can change
    // the scene and the nodes that it walks through.
    return OnToolHitTest(pixel);
  }
}

}  // namespace kiv
