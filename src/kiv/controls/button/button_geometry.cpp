// Where a button lies, and what a background button paints there.
#include <QPainter>

#include "kiv/controls/button/button.h"
#include "kiv/controls/button/button_flags.h"
#include "kiv/controls/button/button_window.h"
#include "kiv/forms/captions.h"
#include "kiv/forms/ventana.h"
#include "kiv/look/named_font.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

using namespace button_flags;

constexpr int kGlyphRoom = 13;
// A radio button or check box is drawn this much below its row, in line with a field's text.
constexpr int kGlyphDrop = 2;
constexpr int kCaptionExtraWidth = 9;
constexpr int kOneLineExtraHeight = 3;
constexpr int kPushExtraHeight = 2;
// Negative, so a radio button or check box ends up lower than the height it starts from: 20 pixels
// become 14, where a push button gets 22.
constexpr int kGlyphExtraHeight = -6;

// Counting stops at an empty line, so a caption that begins with a line break is one line.
int Line_Breaks(std::string_view caption) {
  int breaks = 0;
  for (size_t end = caption.find('\n'); end != 0 && end != caption.npos; end = caption.find('\n')) {
    ++breaks;
    caption.remove_prefix(end + 1);
  }
  return breaks;
}

int Height_Adjustment(bool isPush) { return isPush ? kPushExtraHeight : kGlyphExtraHeight; }

}  // namespace

// The size a button takes when its definition gives none. One line of a font 16 pixels high, with
// no line break, starts at 16 + 3 = 19; a push button then gets 19 + 2 and three times kEdgeSize
// plus the leading, a check box 19 - 6 and the same.
Size CVentanaControlBoton::NaturalSize() const {
  const QFontMetrics metrics(font_->font);
  const int breaks = Line_Breaks(caption_);
  const int width = metrics.size(0, To_QString(Strip_Mnemonic(caption_))).width() +
                    Ventana::GetFrameExtent().width;
  const int height =
      breaks > 0 ? (breaks + 1) * metrics.height() : metrics.height() + kOneLineExtraHeight;
  // A picture button has no face to make room for, so the paddings below are left out.
  if (IsImageButton()) return {width, height};
  const int leading = metrics.leading() + (metrics.leading() <= 1 ? kEdgeSize : 0);
  return {width + (IsPush() ? 0 : kGlyphRoom) + 2 * kEdgeSize + kCaptionExtraWidth,
          height + Height_Adjustment(IsPush()) + kEdgeSize * (breaks + 2) + leading};
}

Rect CVentanaControlBoton::DefinedBounds() {
  Point origin = ComputeOrigin();
  const std::optional<int> width = ComputeWidth();
  std::optional<int> height = ComputeHeight();
  // A caption of exactly two lines doubles the defined height; one with more breaks keeps it as
  // given.
  if (height && Line_Breaks(caption_) == 1) *height *= 2;

  if (!IsPush()) origin.y += kGlyphDrop;
  if (variant_ == ButtonVariant::Check) {
    if (Item().stepFlags & kHasHorizontalOffset) origin.x += Item().horizontalOffset;
    if (Item().stepFlags & kHasVerticalOffset) origin.y += Item().verticalOffset;
  }
  // A position set by Move replaces the axis outright, so the glyph drop and the offsets above do
  // not shift it. This must stay after them.
  if (movedColumn_) origin.x = GetVentana().XToPixels({.code = *movedColumn_}).pixels;
  if (movedRow_) origin.y = GetVentana().YToPixels({.code = *movedRow_}).pixels;
  const Size natural = size_.width > 0 ? size_ : NaturalSize();
  return Rect::At(origin, {width.value_or(natural.width), height.value_or(natural.height)});
}

void CVentanaControlBoton::MoveTo(const Rect& bounds) {
  Place(bounds);
  // PaintBackground draws on the window behind the button, so moving the button alone would leave
  // the old picture there.
  if (GetBackgroundMode() != BackgroundMode::None) GetParentWindow().Widget().update();
}

void CVentanaControlBoton::Layout() {
  if (button_ != nullptr && relativeFlags_ != 0) MoveTo(DefinedBounds());
}

void CVentanaControlBoton::Move(std::optional<EncodedCoord> column,
                                std::optional<EncodedCoord> row) {
  // The positions are kept in the members because Layout works the bounds out again later; an axis
  // not given keeps its earlier move.
  if (column) movedColumn_ = column;
  if (row) movedRow_ = row;
  const Rect defined = DefinedBounds();
  MoveTo(Rect::At({defined.left, defined.top}, size_));
}

void CVentanaControlBoton::Resize(std::optional<EncodedCoord> width,
                                  std::optional<EncodedCoord> height) {
  Size size = size_;
  // The given width is for the caption, so the glyph's room is added: 100 pixels make a check box
  // 113 wide. An axis not given keeps its present size unadjusted.
  if (width) size.width = GetVentana().CodeToPixels(Axis::X, *width) + (IsPush() ? 0 : kGlyphRoom);
  if (height)
    size.height = GetVentana().CodeToPixels(Axis::Y, *height) + Height_Adjustment(IsPush());
  MoveTo(Rect::At(origin_, size));
}

void CVentanaControlBoton::StretchToWindow(const CVentanaControl& neighbour) {
  // Only the right edge moves. With the neighbour at 200 and this button at 50, the width is 150
  // less two borders.
  MoveTo(Rect::At(origin_, {neighbour.Bounds().left - 2 * kBorderSize - origin_.x, size_.height}));
}

void CVentanaControlBoton::PaintBackground(QPainter& painter) {
  const BackgroundMode mode = GetBackgroundMode();
  if (mode == BackgroundMode::None || hiddenByCondition_ || button_ == nullptr) return;
  const CImageHolder* image = images_.PlainImage();
  if (image == nullptr) {
    painter.fillRect(To_QRect(Bounds()), To_QColor(button_->ShownColours().back));
  } else if (Attr().modeFlags & kTransparentImage) {
    image->Draw(painter, Bounds(), {.key = ColourKey::LightGrey});
  } else if (mode != BackgroundMode::Tiled) {
    image->Draw(painter, Bounds());
  } else if (!IsInContainer()) {
    // The tile is cut to the button's size, and it fills the whole form rather than the button: a
    // 64 by 64 picture on a 32 by 16 button repeats its top left 32 by 16 pixels.
    const QRect tile = image->Image().rect() & QRect({}, To_QSize(size_));
    painter.fillRect(GetVentana().rect(), QBrush(image->Image().copy(tile)));
  }
}

}  // namespace kiv
