// The two arrows beside a field. They keep no position and take no focus: each press, repeated
// while it lasts, asks for one step.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "kiv/toolkit/colour.h"
#include "kiv/toolkit/message_target.h"

namespace kiv {

class Our_CSpin : public QWidget, public MessageTarget {
 public:
  // The direction is 1 for the upper or right half, and -1 for the other.
  using Stepper = std::function<void(int direction)>;

  Our_CSpin(QWidget* parent, Qt::Orientation orientation, Stepper step);

  int NaturalWidth() const;
  // With a face the spin paints itself in it; without one, or under a skin, the platform's style
  // paints it.
  void SetFace(std::optional<Colour> face);
  bool PaintsItself() const;

  void OnTimer(int id) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRect Half(int direction) const;
  void StepAndRepeat(std::chrono::milliseconds after);
  void Release();

  Qt::Orientation orientation_;
  Stepper step_;
  std::optional<Colour> face_;
  int pressed_ = 0;  // a direction
};

}  // namespace kiv
