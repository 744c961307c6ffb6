/*
 * Holds either a still picture or the frames of an animation, and paints them. Each load first
 * clears the holder, so the two never coexist. Pictures with an alpha channel are drawn as they
 * are; for the others a key colour is made transparent at drawing time. An animation only counts
 * its frames here: the owner's timer drives NextFrame, and the owner paints through DrawFrame.
 */
#include "kiv/look/image_holder.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>

#include "kiv/toolkit/message.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

constexpr QRgb kLightGrey = 0xFFC0C0C0;
constexpr std::chrono::milliseconds kShortestFrame{10};

bool Is_Typed_Name(std::string_view name) { return name.starts_with('%') || name.starts_with('^'); }

}  // namespace

namespace {

// Only exact matches become transparent, so `transparent` must carry full alpha, as the opaque
// pixels it is compared with do.
QImage With_Transparent_Rgb(const QImage& image, QRgb transparent) {
  QImage keyed = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < keyed.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    std::replace(line, line + keyed.width(), transparent, QRgb{0});
  }
  return keyed;
}

}  // namespace

QImage With_Colour_Key(const QImage& image, ColourKey key) {
  if (key == ColourKey::None || image.isNull()) return image;
  return With_Transparent_Rgb(
      image, key == ColourKey::FirstPixel ? image.pixel(0, 0) | 0xFF000000 : kLightGrey);
}

QImage With_Transparent_Colour(const QImage& image, Colour transparent) {
  if (image.isNull()) return image;
  return With_Transparent_Rgb(image, To_QColor(transparent).rgb());
}

// A timer left running would go on reaching the owner after the holder is gone.
CImageHolder::~CImageHolder() { StopAnimation(); }

bool CImageHolder::Load(std::string_view name, ImageType type) {
  Clear();
  name_ = name;
  if (Is_Typed_Name(name)) {
    image_ = Load_User_Image(name, type).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  } else {
    // Dropping the alpha channel here makes HasAlpha false, which is what lets colour keys work on
    // bitmaps.
    image_ = Load_User_Image(name, ImageType::Bitmap).convertToFormat(QImage::Format_RGB32);
  }
  return HasImage();
}

bool CImageHolder::LoadResourceImage(OwnPicture picture) {
  Clear();
  image_ = Own_Picture(picture);
  return HasImage();
}

void CImageHolder::Clear() {
  StopAnimation();
  // The keyed copy must go with the picture, or Keyed would return the old one for the same key.
  image_ = keyed_ = QImage();
  frames_.clear();
  shownFrame_ = 0;
}

Size CImageHolder::Extent() const { return From_QSize(image_.deviceIndependentSize().toSize()); }

const QImage& CImageHolder::Keyed(ColourKey key) const {
  if (key == ColourKey::None || HasAlpha()) return image_;
  // One keyed copy is kept, for the last key asked; alternating between two keys rebuilds it each
  // time.
  if (keyed_.isNull() || keyedWith_ != key) {
    keyed_ = With_Colour_Key(image_, key);
    keyedWith_ = key;
  }
  return keyed_;
}

void CImageHolder::Draw(QPainter& painter, const Rect& destination,
                        const ImageLayout& layout) const {
  if (!HasImage()) return;
  painter.save();
  // Intersecting keeps the caller's own clip in force, and the save and restore around it undo the
  // change.
  painter.setClipRect(To_QRect(destination), Qt::IntersectClip);
  if (HasAlpha()) {
    DrawAt(painter, destination.TopLeft());
  } else {
    if (layout.background != kColourNone) {
      painter.fillRect(To_QRect(destination), To_QColor(layout.background));
    }
    const Point corner = destination.MovedBy(layout.offset.x, layout.offset.y).TopLeft();
    DrawAt(painter, corner, layout.key, layout.stretchTo);
  }
  painter.restore();
}

void CImageHolder::DrawAt(QPainter& painter, Point at, ColourKey key,
                          std::optional<Size> size) const {
  if (HasImage()) painter.drawImage(To_QRect(Rect::At(at, size.value_or(Extent()))), Keyed(key));
}

void CImageHolder::DrawAt(QPainter& painter, Point at, Colour transparent,
                          std::optional<Size> size) const {
  if (!HasImage()) return;
  // This keyed copy is not kept, so each call on a picture without alpha makes a new one.
  painter.drawImage(To_QRect(Rect::At(at, size.value_or(Extent()))),
                    HasAlpha() ? image_ : With_Transparent_Colour(image_, transparent));
}

bool CImageHolder::LoadAnimation(std::string_view name) {
  Clear();
  name_ = name;
  const auto path = Find_User_Image(name, Is_Typed_Name(name) ? ImageType::Gif : ImageType::Bitmap);
  if (!path) return false;

  QImageReader reader(QString::fromStdString(path->native()));
  // A format that cannot tell its count reports 0, and still gets one read. The loop also ends at
  // the first unreadable frame and keeps those before it.
  const int frameCount = std::max(reader.imageCount(), 1);
  for (QImage frame; std::ssize(frames_) < frameCount && reader.read(&frame);) {
    if (frames_.empty()) {
      // Taken after the first read, when the reader knows that frame's delay. A delay of 0 becomes
      // 10 ms, so the timer never runs without a pause.
      frameDelay_ = std::max(std::chrono::milliseconds(reader.nextImageDelay()), kShortestFrame);
    }
    frames_.push_back(frame.copy());
  }
  return !frames_.empty();
}

void CImageHolder::StartAnimation() {
  // A second start does not set the animation back to its first frame.
  if (frames_.empty() || running_) return;
  shownFrame_ = 0;
  running_ = true;
  Set_Timer(owner_, kAnimationTimer, frameDelay_);
}

void CImageHolder::StopAnimation() {
  // The exchange makes repeated stops harmless: the timer is killed only if it was running.
  if (std::exchange(running_, false)) Kill_Timer(owner_, kAnimationTimer);
}

void CImageHolder::NextFrame() {
  // With three frames, 2 is followed by 0. The check avoids a division by zero.
  if (!frames_.empty()) shownFrame_ = (shownFrame_ + 1) % frames_.size();
}

void CImageHolder::DrawFrame(QPainter& painter, const Rect& rect) const {
  if (!frames_.empty()) painter.drawImage(To_QRect(rect), frames_[shownFrame_]);
}

}  // namespace kiv
