// One picture of the user library or of the run-time, still or animated. GUI thread only.
#pragma once

#include <QImage>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/look/own_pictures.h"
#include "kiv/look/user_images.h"
#include "kiv/toolkit/colour.h"
#include "kiv/toolkit/geometry.h"
#include "kiv/toolkit/window_handle.h"

class QPainter;

namespace kiv {

// Which colour of a picture without an alpha channel lets the background show.
enum class ColourKey { None, LightGrey, FirstPixel };

// How CImageHolder::Draw lays a picture into its rectangle.
struct ImageLayout {
  Colour background = kColourNone;  // fills the rectangle first
  ColourKey key = ColourKey::None;
  std::optional<Size> stretchTo;
  Point offset;
};

// A copy of the picture in which the key colour is transparent.
QImage With_Colour_Key(const QImage& image, ColourKey key);
QImage With_Transparent_Colour(const QImage& image, Colour transparent);

class CImageHolder {
 public:
  // The owner's OnTimer gets this id while an animation runs, and answers with NextFrame.
  static constexpr int kAnimationTimer = 222;

  explicit CImageHolder(WindowHandle owner = WindowHandle::None) : owner_(owner) {}
  ~CImageHolder();
  CImageHolder(const CImageHolder&) = delete;
  CImageHolder& operator=(const CImageHolder&) = delete;

  // A name that begins with '%' or '^' is a picture of that type; any other is a bitmap.
  bool Load(std::string_view name, ImageType type = ImageType::Png);
  bool LoadResourceImage(OwnPicture picture);
  void Clear();

  const std::string& Name() const { return name_; }
  void SetName(std::string_view name) { name_ = name; }
  bool HasImage() const { return !image_.isNull(); }
  bool HasAlpha() const { return image_.hasAlphaChannel(); }
  const QImage& Image() const { return image_; }
  // In logical pixels.
  Size Extent() const;

  // Clipped to the rectangle. A picture with alpha is blended at its corner, whatever the layout.
  void Draw(QPainter& painter, const Rect& destination, const ImageLayout& layout = {}) const;
  // At its own size unless one is given.
  void DrawAt(QPainter& painter, Point at, ColourKey key = ColourKey::LightGrey,
              std::optional<Size> size = {}) const;
  // The same, with the pixels of that colour transparent.
  void DrawAt(QPainter& painter, Point at, Colour transparent, std::optional<Size> size) const;

  // False when there is no such animation; it then draws nothing.
  bool LoadAnimation(std::string_view name);
  // Every frame shows for as long as the first asks.
  void StartAnimation();
  void StopAnimation();
  void NextFrame();
  bool IsAnimating() const { return running_; }
  size_t ShownFrame() const { return shownFrame_; }
  std::chrono::milliseconds FrameDelay() const { return frameDelay_; }
  void DrawFrame(QPainter& painter, const Rect& rect) const;

 private:
  const QImage& Keyed(ColourKey key) const;

  WindowHandle owner_;
  std::string name_;
  QImage image_;
  mutable QImage keyed_;
  mutable ColourKey keyedWith_ = ColourKey::None;
  std::vector<QImage> frames_;
  std::chrono::milliseconds frameDelay_{0};
  size_t shownFrame_ = 0;
  bool running_ = false;
};

}  // namespace kiv
