#include "kiv/toolkit/logical_font.h"

#include <QFont>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

constexpr int kDefaultEm = 11;
constexpr int kLargestEm = 2000;
constexpr int kHeaviestWeight = 1000;
constexpr int kWidestStretch = 4000;
constexpr uint8_t kPitchMask = 0x03;
constexpr uint8_t kFixedPitch = 0x01;
constexpr uint8_t kNotAntialiased = 3;

QString Fallback_Family(const QString& face, uint8_t pitchAndFamily) {
  if (face.startsWith("Courier", Qt::CaseInsensitive) ||
      (pitchAndFamily & kPitchMask) == kFixedPitch) {
    return "Liberation Mono";
  }
  if (face.startsWith("Times", Qt::CaseInsensitive)) return "Liberation Serif";
  return "Liberation Sans";
}

int Em_For_Line_Height(QFont font, int lineHeight) {
  constexpr int kProbeEm = 100;
  font.setPixelSize(kProbeEm);
  return static_cast<int>(std::lround(lineHeight * kProbeEm / QFontMetricsF(font).height()));
}

}  // namespace

LogicalFont Default_Logical_Font() { return {.height = -kDefaultEm, .face = "MS Sans Serif"}; }

QFont Make_Font(const LogicalFont& description) {
  const QString face = To_QString(description.face);
  const QString fallback = Fallback_Family(face, description.pitchAndFamily);
  QFont font;
  font.setFamilies(face.isEmpty() ? QStringList{fallback} : QStringList{face, fallback});
  if (description.weight > 0) {
    font.setWeight(static_cast<QFont::Weight>(std::min(description.weight, kHeaviestWeight)));
  }
  font.setItalic(description.italic);
  font.setUnderline(description.underline);
  font.setStrikeOut(description.strikeOut);
  // Definitions size their controls in whole character widths.
  font.setKerning(false);
  if (description.quality == kNotAntialiased) font.setStyleStrategy(QFont::NoAntialias);

  const int height = std::clamp(description.height, -kLargestEm, kLargestEm);
  int em = kDefaultEm;
  if (height < 0) em = -height;
  if (height > 0) em = Em_For_Line_Height(font, height);
  font.setPixelSize(std::max(em, 1));

  if (description.width > 0) {
    const double natural = std::max(QFontMetricsF(font).averageCharWidth(), 1.0);
    const double stretch = 100.0 * description.width / natural;
    font.setStretch(static_cast<int>(std::clamp<double>(stretch, 1, kWidestStretch)));
  }
  return font;
}

}  // namespace kiv
