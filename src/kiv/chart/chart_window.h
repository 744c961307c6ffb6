// The chart window: the model, its picture, and the mouse and keys over it. GUI thread only.
#pragma once

#include <QPixmap>
#include <QWidget>

#include "kiv/chart/tracking.h"
#include "kiv/look/image_holder.h"
#include "kiv/toolkit/message_target.h"

class QLabel;

namespace kiv {

// Each of these can run program code, which may change the chart or close its form.
class ChartOwner {
 public:
  static constexpr int kPointClicked = 511;  // the left button came up; others are mouse messages
  static constexpr int kPointHovered = 1546;

  // For kPointHovered, 0 keeps the point's tip from showing.
  virtual int OnChartEvent(chart::PointRef point, int code) = 0;
  virtual void RunCursorEvent(const CodeRef& procedure, const std::vector<std::string>& texts) = 0;
  // Sets the axis' range values again. True when one changed.
  virtual bool UpdateAxisRange(size_t pane, chart::AxisNumber axis) = 0;
  virtual void RefreshBoundConstantLine(int64_t context) = 0;

 protected:
  ~ChartOwner() = default;
};

class CQChart : public QWidget, public MessageTarget, public chart::ChartModel {
 public:
  enum Timer { kRangeTimer = 1, kCursorEventTimer = 3, kZoomResetTimer, kTipTimer };

  CQChart(QWidget* parent, int controlId, ChartOwner& owner);

  // Forgets the point that the mouse was tracking.
  void BeginConfigure();
  // Starts again from the appearance's colours. It can run program code.
  void ApplyStyle(const CodeRef& style);
  std::optional<chart::Pen> ChartPen() const { return chartPen_; }
  // They also allow the wheel and dragging.
  void EnableZoomButtons(bool enable);
  // The program has asked that changes of records be ignored.
  bool IsFrozen() const { return holdFlag_; }
  // After the model was changed through one of its references.
  void OnChanged() override;

  // Good until the model, the size or the zoom changes.
  const chart::Scene& GetScene();
  chart::Tracking GetTracking();
  QRectF ZoomButtonOf(const chart::PaneView& pane) const;
  // Of the point under the mouse; empty when there is none to show.
  const QString& TipText() const { return tipText_; }

  std::optional<int64_t> OnMessage(Message& message) override;
  void OnTimer(int id) override;
  bool WantsKey(const KeyStroke& stroke) override;
  bool OnKey(const KeyStroke& stroke) override;

 protected:
  void AskAxisRange(size_t pane, chart::AxisNumber axis) override;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Also the number of the button's picture.
  enum ZoomHalf { kNoHalf, kUpperHalf, kLowerHalf };

  struct Drag {
    size_t pane = 0;
    QPointF start;
    chart::Zoom zoom;
  };

  struct CursorEvent {
    std::vector<std::string> texts;  // those last handed over, or waiting
    bool pending = false;
  };

  // chart_window.cpp
  void DropPicture();
  void ShowTip(QPointF at);
  void PaintZoomButtons(QPainter& painter);

  // chart_input.cpp
  ZoomHalf ZoomHalfAt(QPointF at);
  void ZoomAt(const chart::PaneView& pane, QPointF at, double steps);
  void DragTo(QPointF at);
  void SetZoom(size_t pane, double start, double width);
  void Press(QMouseEvent& event, bool isDouble);
  bool FirePointEvent(QPointF at, int code);
  std::optional<chart::ScenePoint> PointUnderMouse();
  void OnToolHitTest(std::optional<QPointF> at);
  void StepTrackedPoint(int step);
  void NoteCursorTexts(const chart::Tracking& tracking);
  void RunPendingCursorEvents();
  void SetTip(QString text);

  ChartOwner& owner_;
  bool holdFlag_ = false;
  bool rangeTimerRuns_ = false;
  std::optional<chart::Pen> chartPen_;
  std::unique_ptr<chart::Scene> scene_;
  QPixmap picture_;

  bool zoomEnabled_ = false;
  std::array<CImageHolder, 3> zoomImages_;
  ZoomHalf hoveredHalf_ = kNoHalf;
  chart::Zooms zooms_ = chart::kNoZooms;
  std::optional<Drag> drag_;

  std::optional<QPointF> mouse_;
  std::optional<chart::PointRef> trackedPoint_;
  std::optional<chart::PointRef>
      steppedPoint_;  // stands for what is under the mouse until it moves
  std::array<CursorEvent, chart::kMaxSeries> cursorEvents_;
  uint32_t lastCursorEvent_;
  QString tipText_;
  QLabel* tip_ = nullptr;  // a child, made at its first use
};

}  // namespace kiv
