// The strip at the foot of the main window, with the clock at its right.
#pragma once

#include <QWidget>
#include <string_view>

#include "kiv/toolkit/colour.h"

namespace kiv {

class Ventana;

class Our_CStatusBar : public QWidget {
 public:
  explicit Our_CStatusBar(Ventana& owner);

  void SetClockText(std::string_view text);
  const QString& ClockText() const { return clock_; }

  // After a change of skin or scheme.
  void ResolveColours();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect ClockRect() const;

  Ventana& owner_;
  QString clock_;
  Colour frameColour_ = kColourUndefined;
};

}  // namespace kiv
