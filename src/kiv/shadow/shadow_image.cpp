/*
 * Turns a ShadowLook and a window's size into the picture of the shadow. Make_Shadow_Image takes
 * its bounds from ShadowLook::Around, measures how far each pixel lies from a solid core, and has
 * Alpha_At turn that distance into an alpha. IsValid is not called on the way; that is left to the
 * caller.
 */
#include "kiv/shadow/shadow_image.h"

#include <algorithm>
#include <cmath>

namespace kiv {
namespace {

constexpr int kLargestMeasure = 20;
constexpr int kOpaque = 255;

// To the nearest of the pixels from `first` up to `end`.
int Distance_To_Span(int position, int first, int end) {
  return std::max({first - position, position - (end - 1), 0});
}

int Alpha_At(double distance, const ShadowLook& look) {
  const int solidRadius = std::max(look.size - look.sharpness, 0);
  if (distance > std::max(look.sharpness, look.size)) return 0;
  // With sharpness 7, size 5 and darkness 100 the solid radius is 0: distance 4 gives 100 * (1 -
  // 4/8) = 50, distance 7 gives 12, and 8 is out of reach. The added 1 keeps the divisor above
  // zero when sharpness is 0.
  const double fading = std::max(distance - solidRadius, 0.0) / (look.sharpness + 1);
  return static_cast<int>(look.darkness * (1 - fading));
}

}  // namespace

bool ShadowLook::IsValid() const {
  const int farthest = std::max({std::abs(size), std::abs(offset.x), std::abs(offset.y)});
  return darkness >= 0 && darkness <= kOpaque && sharpness >= 0 && sharpness <= kLargestMeasure &&
         farthest <= kLargestMeasure;
}

Rect ShadowLook::Around(const Rect& window) const {
  return Rect{window.left - size, window.top - size, window.right + size, window.bottom + size}
      .MovedBy(offset.x, offset.y);
}

// A form with a shadow is a rectangle, so each pixel follows from its distance to the solid core.
QImage Make_Shadow_Image(Size window, const ShadowLook& look) {
  const Rect whole = look.Around(Rect::At({}, window));
  if (whole.IsEmpty()) return {};
  const Rect covered = Rect::At({-whole.left, -whole.top}, window);
  const int inset = std::max(look.sharpness, look.size);

  QImage image(whole.Width(), whole.Height(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const int down = Distance_To_Span(y, inset, image.height() - inset);
    for (int x = 0; x < image.width(); ++x) {
      if (covered.Contains({x, y})) {
        // Jumps to the window's last column, for ++x to step past it; the skipped pixels keep the
        // transparent fill.
        x = covered.right - 1;
        continue;
      }
      const int across = Distance_To_Span(x, inset, image.width() - inset);
      row[x] = qPremultiply(qRgba(Red_Of(look.colour), Green_Of(look.colour), Blue_Of(look.colour),
                                  Alpha_At(std::hypot(across, down), look)));
    }
  }
  return image;
}

}  // namespace kiv
