/*
 * Turns a press on either half of the spin into calls of the stepper it was built with. The press
 * picks a direction and steps at once; a timer then steps again for as long as the left button is
 * held. pressed_ carries the direction between press, timer and painting, and is 0 when nothing is
 * held.
 */
#include "kiv/controls/field/spin.h"

#include <QGuiApplication>
#include <QMouseEvent>

#include "kiv/controls/field/arrow_button.h"
#include "kiv/look/skin.h"

namespace kiv {
namespace {

constexpr int kVerticalWidth = 16;
constexpr int kHorizontalWidth = 24;
constexpr int kRepeatTimer = 1;
constexpr std::chrono::milliseconds kFirstRepeat{500};
constexpr std::chrono::milliseconds kNextRepeat{80};

}  // namespace

Our_CSpin::Our_CSpin(QWidget* parent, Qt::Orientation orientation, Stepper step)
    : QWidget(parent), MessageTarget(this), orientation_(orientation), step_(std::move(step)) {
  hide();
}

int Our_CSpin::NaturalWidth() const {
  return orientation_ == Qt::Vertical ? kVerticalWidth : kHorizontalWidth;
}

void Our_CSpin::SetFace(std::optional<Colour> face) {
  face_ = face;
  update();
}

bool Our_CSpin::PaintsItself() const { return face_ && !Skin_Is_Loaded(); }

QRect Our_CSpin::Half(int direction) const {
  if (orientation_ == Qt::Vertical) {
    // Rounding up leaves no gap at an odd height: of 21 rows the upper half covers 0 to 10 and the
    // lower 10 to 20.
    return {0, direction > 0 ? 0 : height() / 2, width(), (height() + 1) / 2};
  }
  return {direction > 0 ? width() / 2 : 0, 0, width() / 2, height()};
}

void Our_CSpin::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool vertical = orientation_ == Qt::Vertical;
  Paint_Arrow_Button(painter, *this, Half(1),
                     {vertical ? Qt::UpArrow : Qt::RightArrow, pressed_ > 0, isEnabled(), face_});
  Paint_Arrow_Button(painter, *this, Half(-1),
                     {vertical ? Qt::DownArrow : Qt::LeftArrow, pressed_ < 0, isEnabled(), face_});
}

void Our_CSpin::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = Half(1).contains(event->position().toPoint()) ? 1 : -1;
  update();
  StepAndRepeat(kFirstRepeat);
}

void Our_CSpin::mouseReleaseEvent(QMouseEvent*) { Release(); }

// A box that the step opened may have taken the button's release.
void Our_CSpin::OnTimer(int) {
  const bool held = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
  held ? StepAndRepeat(kNextRepeat) : Release();
}

void Our_CSpin::StepAndRepeat(std::chrono::milliseconds after) {
  // The timer is off while the step runs and is set anew afterwards, so a slow step can't pile up
  // ticks. It stays off if the step ended the press or closed the window.
  Kill_Timer(Handle(), kRepeatTimer);
  step_(pressed_);
  if (pressed_ != 0 && IsAlive()) Set_Timer(Handle(), kRepeatTimer, after);
}

void Our_CSpin::Release() {
  Kill_Timer(Handle(), kRepeatTimer);
  pressed_ = 0;
  update();
}

}  // namespace kiv
