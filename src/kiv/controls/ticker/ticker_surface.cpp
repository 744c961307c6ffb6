/*
 * Draws characters once into a long image and shows a window that moves along it. Draw appends at
 * the write position, Step moves the offset towards it, and Paint copies one of three reduced
 * images picked by the offset. A change to the strip or the band width must mark those images
 * stale, or Paint goes on showing the old ones.
 */
#include "kiv/controls/ticker/ticker_surface.h"

#include <QPainter>

#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

// The strip is shifted back each time it has moved this far.
constexpr int kRebaseDistance = 30 * TickerSurface::kSubPixels;

}  // namespace

TickerSurface::TickerSurface(int height, int length)
    : text_(length * kSubPixels, std::max(height, 1) * kSubPixels, QImage::Format_RGB32) {}

void TickerSurface::Clear(Colour back) {
  back_ = back;
  text_.fill(To_QColor(back));
  offset_ = 0;
  writePosition_ = bandWidth_;
  hasText_ = false;
  phasesAreStale_ = true;
}

void TickerSurface::SetBandWidth(int pixels) {
  // Leaves at least a quarter of the strip beyond the band: a strip of 3000 sub-pixels allows a
  // band of 2250.
  bandWidth_ = std::clamp(pixels * kSubPixels, 0, text_.width() * 3 / 4);
  if (!hasText_) writePosition_ = offset_ + bandWidth_;
  phasesAreStale_ = true;
}

bool TickerSurface::Draw(TickerLine& line, const QFont& tripledFont) {
  QPainter painter(&text_);
  painter.setFont(tripledFont);
  const QFontMetrics metrics = painter.fontMetrics();
  const int baseline = (text_.height() - metrics.height()) / 2 - 1 + metrics.ascent();

  // Backgrounds come first, or each would cut the overhang of the character before it.
  const QString text = To_QString(line.Text());
  std::vector<int> starts;
  for (const QChar character : text) {
    // At least 1, so that a character without advance still moves the write position.
    const int width = std::max(metrics.horizontalAdvance(character), 1);
    if (writePosition_ + width > text_.width()) break;
    const Colour back = line.ColoursAt(starts.size()).back;
    if (back != kColourTransparent) {
      painter.fillRect(writePosition_, 0, width, text_.height(), To_QColor(back));
    }
    starts.push_back(std::exchange(writePosition_, writePosition_ + width));
  }
  for (size_t i = 0; i < starts.size(); ++i) {
    painter.setPen(To_QColor(line.ColoursAt(i).text));
    painter.drawText(starts[i], baseline, text[static_cast<qsizetype>(i)]);
  }

  if (starts.empty()) return false;
  line.Scroll(starts.size());
  hasText_ = phasesAreStale_ = true;
  return true;
}

void TickerSurface::Step() {
  ++stepsTaken_;
  // Happens every 90 steps, so the offset stays between 0 and 89 outside this call.
  if (++offset_ == kRebaseDistance) Rebase();
}

void TickerSurface::Rebase() {
  // Zero when the end of the text has already passed the left edge.
  writePosition_ = std::max(writePosition_ - offset_, 0);
  // A separate copy, because source and target overlap in the same image.
  const QImage kept = text_.copy(offset_, 0, std::max(writePosition_, 1), text_.height());
  QPainter painter(&text_);
  painter.drawImage(0, 0, kept);
  // Wipes the old characters that the shift left behind the new end of the text.
  painter.fillRect(writePosition_, 0, 2 * offset_, text_.height(), To_QColor(back_));
  offset_ = 0;
  phasesAreStale_ = true;
}

void TickerSurface::Downsample(qreal pixelRatio) {
  // Reaches past the band by the whole rebase distance, so steps alone never need a new scaling.
  const QSize reach(bandWidth_ + kRebaseDistance, text_.height());
  const QSize scaled = (QSizeF(reach) * pixelRatio / kSubPixels).toSize();
  for (int phase = 0; phase < kSubPixels; ++phase) {
    phases_[phase] = text_.copy({{phase, 0}, reach})
                         .scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    phases_[phase].setDevicePixelRatio(pixelRatio);
  }
  phasesPixelRatio_ = pixelRatio;
}

void TickerSurface::Paint(QPainter& painter) {
  const qreal pixelRatio = painter.device()->devicePixelRatioF();
  if (std::exchange(phasesAreStale_, false) || pixelRatio != phasesPixelRatio_) {
    Downsample(pixelRatio);
  }
  // At offset 7 the image of phase 1 is drawn at -2, which brings sub-pixel 7 to the left edge.
  painter.drawImage(-(offset_ / kSubPixels), 0, phases_[offset_ % kSubPixels]);
}

}  // namespace kiv
