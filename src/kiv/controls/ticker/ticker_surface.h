// The strip of drawn text that slides through a ticker.
//
// Text is drawn once, at three times the band's resolution, and positions are in those sub-pixels.
// The visible part is kept scaled down in three phases, so a step is a single copy. They are scaled
// to the screen's own pixels, which on a dense screen are more than the band's.
#pragma once

#include <QFont>
#include <QImage>
#include <array>

#include "kiv/controls/ticker/ticker_line.h"

class QPainter;

namespace kiv {

class TickerSurface {
 public:
  static constexpr int kSubPixels = 3;

  // In pixels: the band's height, and the length of the strip.
  TickerSurface(int height, int length);

  // Empties the strip; the next text enters at the band's right edge.
  void Clear(Colour back);
  void SetBandWidth(int pixels);

  // How far the drawn text reaches beyond the band's right edge.
  int TextAhead() const { return writePosition_ - offset_ - bandWidth_; }
  bool IsHalfFull() const { return writePosition_ >= text_.width() / 2; }

  // Takes from the line as many characters as fit. False when none does.
  bool Draw(TickerLine& line, const QFont& tripledFont);
  // One sub-pixel to the left.
  void Step();
  int64_t StepsTaken() const { return stepsTaken_; }

  void Paint(QPainter& painter);

 private:
  void Rebase();
  void Downsample(qreal pixelRatio);

  QImage text_;
  std::array<QImage, kSubPixels> phases_;
  bool phasesAreStale_ = true;
  qreal phasesPixelRatio_ = 1;
  Colour back_ = 0;
  bool hasText_ = false;
  int bandWidth_ = 0;
  int offset_ = 0;  // of the band's left edge
  int writePosition_ = 0;
  int64_t stepsTaken_ = 0;
};

}  // namespace kiv
