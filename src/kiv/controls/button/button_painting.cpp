/*
 * Paints the button in whichever of its forms applies: a push button with a face, a bare picture,
 * or a glyph with a caption. paintEvent sends radio buttons and check boxes to PaintGlyph and
 * builds a push button from the back forwards: face, then animation, picture or caption, then
 * focus frame. The colours come from ShownColours and the picture from State, both asked afresh
 * while painting, so a change of state needs only an update of the widget. The layout of glyph and
 * caption is worked out separately from the drawing.
 */
#include <QPainter>
#include <QStyleOption>

#include "kiv/controls/button/button.h"
#include "kiv/controls/button/button_flags.h"
#include "kiv/controls/button/button_window.h"
#include "kiv/forms/coordinates.h"
#include "kiv/forms/ventana.h"
#include "kiv/look/skin.h"
#include "kiv/look/text_measure.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

using namespace button_flags;

constexpr int kGlyphSize = 13;
constexpr int kRadioGlyphSize = 12;
constexpr int kFocusInset = 4;
// The frame is inset by kFocusInset on each side, so at a height of 11, the least that gets one, 3
// rows are left inside it.
constexpr int kTooLowForFocusFrame = 10;
constexpr double kDisabledOpacity = 0.4;

// By state (resting, pressed, disabled), off and then on.
constexpr OwnPicture kCheckPictures[3][2] = {
    {OwnPicture::CheckOff, OwnPicture::CheckOn},
    {OwnPicture::CheckPressedOff, OwnPicture::CheckPressedOn},
    {OwnPicture::CheckDisabledOff, OwnPicture::CheckDisabledOn}};
// The rows and columns must stay in the same order as in kCheckPictures, since PaintGlyph uses one
// pair of indices for both tables.
constexpr OwnPicture kRadioPictures[3][2] = {
    {OwnPicture::RadioOff, OwnPicture::RadioOn},
    {OwnPicture::RadioPressedOff, OwnPicture::RadioPressedOn},
    {OwnPicture::RadioDisabledOff, OwnPicture::RadioDisabledOn}};

QColor System(SystemColour colour) { return To_QColor(System_Colour(colour)); }

// Gives what lies inside it.
QRect Draw_Ring(QPainter& painter, const QRect& ring, SystemColour topLeft,
                SystemColour bottomRight) {
  painter.setPen(System(topLeft));
  painter.drawLine(ring.topLeft(), ring.topRight());
  painter.drawLine(ring.topLeft(), ring.bottomLeft());
  // Drawn second, this colour takes the top right and bottom left corners, which both pairs of
  // lines share.
  painter.setPen(System(bottomRight));
  painter.drawLine(ring.bottomLeft(), ring.bottomRight());
  painter.drawLine(ring.topRight(), ring.bottomRight());
  return ring.adjusted(1, 1, -1, -1);
}

QRect Inset(const QRect& rect, int by) { return rect.adjusted(by, by, -by, -by); }

// From its edges, the right and bottom ones outside it.
QRect Between(int left, int top, int right, int bottom) {
  // QRect counts its second corner as inside, hence the 1 taken off: edges 0 and 10 give ten
  // pixels, 0 to 9.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Apart from clipping, these match what PaintCaption draws with when there is no highlight, so the
// measured box fits the drawn text. Change both together.
constexpr int kCheckCaptionFlags =
    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

// Where the glyph and the caption of a radio button or check box go, and its focus frame.
struct CheckBoxShape {
  QRect client;
  bool radio = false;
  bool textLeft = false;
  bool multiLine = false;
  bool skinned = false;
  // True when the height is a plain cell count; it lifts the top from which a radio glyph is
  // centred by one pixel.
  bool heightInCells = false;
};

struct CheckBoxLayout {
  QRect glyph;
  QRect caption;  // the area in which it is drawn
  QRect focus;    // under a skin, the caption's own box
};

// A skin's glyph leaves 3 pixels before the caption. Without one, the run-time's own pictures
// leave room for the widest of them, and the focus frame runs over the whole caption area.
CheckBoxLayout Lay_Out_Check_Box(const CheckBoxShape& shape) {
  constexpr int kSkinnedGap = 3;
  constexpr int kCaptionLeft = 17;
  constexpr int kTextLeftCaptionRight = 24;
  constexpr int kMultiLineDrop = 2;
  constexpr int kSingleLineFocusTrim = 7;
  const QRect& client = shape.client;
  CheckBoxLayout layout;
  if (shape.skinned) {
    layout.glyph = QRect(shape.textLeft ? client.right() + 1 - kGlyphSize : client.left(),
                         client.top() + (client.height() - kGlyphSize) / 2, kGlyphSize, kGlyphSize);
    layout.caption = shape.textLeft ? client.adjusted(0, 0, -(kGlyphSize + kSkinnedGap), 0)
                                    : client.adjusted(kGlyphSize + kSkinnedGap, 0, 0, 0);
    // The focus rectangle stays empty here: it depends on the measured text, which PaintGlyph
    // supplies.
    return layout;
  }

  const int size = shape.radio ? kRadioGlyphSize : kGlyphSize;
  int glyphLeft = client.left() + (shape.radio ? 1 : 0);
  int glyphTop = client.top() - (shape.radio && shape.heightInCells ? 1 : 0);
  const int glyphHeight = client.bottom() + 1 - glyphTop;
  // In an area lower than the glyph, the glyph keeps its top edge and runs over the bottom. For a
  // radio button 20 pixels high the top is (20 - 12) / 2 = 4; with its height in cells it is -1 +
  // (21 - 12) / 2 = 3.
  if (glyphHeight >= size) glyphTop += (glyphHeight - size) / 2;
  if (shape.textLeft) glyphLeft = client.right() + 1 - size;
  layout.glyph = QRect(glyphLeft, glyphTop, size, size);

  int left = client.left();
  int top = client.top() + 1;
  int right = client.right() + 1;
  // One past the client's bottom edge; with the top also one lower, the centred caption sits a
  // pixel below the middle.
  const int bottom = client.bottom() + 2;
  if (shape.textLeft) {
    left += kMultiLineDrop;
    right -= kTextLeftCaptionRight;
  } else {
    left += kCaptionLeft;
    // A caption of several lines may run past the client's right edge by the glyph's size, so its
    // lines wrap later.
    right += shape.multiLine ? size : 1;
  }
  if (shape.multiLine) top += kMultiLineDrop;
  layout.caption = Between(left, top, right, bottom);

  if (shape.textLeft) {
    // From here left and right serve the focus frame only; the caption's area is already stored.
    // With a client from 0 to 100, left and right go from 2 and 76 to 4 and 78, and the frame runs
    // from 1 to 79.
    right += left;
    left *= 2;
  }
  int focusRight = right + 1;
  // For a client 100 wide with one line and the text on the right, the frame's edges are 17 - 2 =
  // 15 and 101 + 1 - 7 = 95.
  if (!shape.textLeft && !shape.multiLine) focusRight -= kSingleLineFocusTrim;
  const int focusLeft = left - kMultiLineDrop - (shape.textLeft ? 1 : 0);
  layout.focus = Between(focusLeft, client.top(), focusRight, bottom - 1);
  return layout;
}

bool Is_Given_In_Cells(EncodedCoord height, uint16_t placeFlags) {
  // A height of zero or less is not in cells, nor is one from kPixelsFromOrigin upwards or a
  // percentage.
  return height > 0 && height < kPixelsFromOrigin && !(placeFlags & kHeightInPercent);
}

Point Centred(Size size, const QRect& in) {
  // Something larger than the rectangle sticks out on both sides: 50 in a width of 40 starts 5 to
  // the left.
  return {in.left() + (in.width() - size.width) / 2, in.top() + (in.height() - size.height) / 2};
}

}  // namespace

bool Our_CButton::HasOwnFocus() const { return Focus_Window() == Handle(); }

bool Our_CButton::DrawsItself() const { return owner_.Item().displayFlags & kOwnImages; }

ButtonState Our_CButton::State() const {
  // The order of the tests is the precedence: disabled hides all else, and a focused button under
  // the mouse is Hot, not Focused.
  if (!isEnabled() || owner_.IsInactive()) return ButtonState::Disabled;
  if (isDown()) return ButtonState::Down;
  if (underMouse()) return ButtonState::Hot;
  return HasOwnFocus() ? ButtonState::Focused : ButtonState::Up;
}

Qt::Alignment Our_CButton::PushAlignment() const {
  const uint16_t alignment = owner_.Item().modeFlags & kAlignmentMask;
  return alignment == kAlignLeft    ? Qt::AlignLeft
         : alignment == kAlignRight ? Qt::AlignRight
                                    : Qt::AlignHCenter;
}

void Our_CButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!owner_.IsPush()) return PaintGlyph(painter);
  if (!DrawsItself()) PaintFace(painter);

  if (const CImageHolder* animation = owner_.Images().Animation()) {
    // An animation comes before a still picture, and a still picture before the caption.
    animation->DrawFrame(painter, From_QRect(rect()));
  } else if (owner_.Images().GetImage(State()) != nullptr) {
    PaintPicture(painter);
  } else if (!DrawsItself()) {
    // On a face the caption sits a pixel above the middle when there is room for it.
    QRect area = rect().adjusted(kFocusInset, 0, -kFocusInset, 0);
    // The box is measured with word wrap, so the test below sees the height the caption really
    // takes in this width.
    const QRect box = fontMetrics().boundingRect(
        area, Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, caption_);
    if (area.height() - box.height() >= 2) area.translate(0, -1);
    PaintCaption(painter, area, PushAlignment());
  } else if (!owner_.IsImageButton()) {
    // An image button for which no picture was found paints neither picture nor caption; other
    // faceless buttons fall back to a plain fill and the caption.
    painter.fillRect(rect(), To_QColor(ShownColours().back));
    PaintCaption(painter, rect().adjusted(kEdgeSize, 0, -kEdgeSize, 0), PushAlignment());
  }

  const bool showsFocus =
      !(owner_.Item().stepFlags & kNoFocusFrame) && !(owner_.Item().optionFlags & kNoTabStop);
  // A skin's face keeps a pixel more on either side.
  const QRect item = Skin_Is_Loaded() ? rect().adjusted(1, 0, -1, 0) : rect();
  if (HasOwnFocus() && showsFocus && !DrawsItself() && height() > kTooLowForFocusFrame)
    DrawFocusFrame(painter, Inset(item, kFocusInset));
}

void Our_CButton::PaintFace(QPainter& painter) const {
  QStyleOptionButton face;
  face.initFrom(this);
  // Without this the style could add its own focus mark to the one DrawFocusFrame draws.
  face.state.setFlag(QStyle::State_HasFocus, false);
  face.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
  face.features.setFlag(QStyleOptionButton::DefaultButton, owner_.IsDefault());
  style()->drawControl(QStyle::CE_PushButtonBevel, &face, &painter, this);

  const QColor fill = To_QColor(ShownColours().back);
  // The ordinary face colour leaves the style's bevel as drawn; only another colour is laid over
  // it.
  if (fill == System(SystemColour::ButtonFace)) return;
  const ControlColours& effect = owner_.Colours();
  const double radius = Runtime_Settings().colourRadius[0] / 2.0;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(effect.frameSet ? To_QColor(effect.frame) : fill);
  painter.setBrush(fill);
  // The inset leaves the outermost pixel of the bevel visible. The half pixels put the pen's
  // centre in the middle of a pixel, so an antialiased line one wide stays sharp: on a button 80
  // wide it runs along 1.5 and 78.5.
  painter.drawRoundedRect(QRectF(Inset(rect(), 1)).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  // Brings back the painter without antialiasing, which the caption and the dotted focus frame are
  // drawn with afterwards.
  painter.restore();
}

// On a face the picture is an icon, whose corner gives the transparent colour. Alone, it is the
// whole button.
void Our_CButton::PaintPicture(QPainter& painter) const {
  // paintEvent calls this only after GetImage gave a picture for the same state, so the pointer is
  // not null.
  const CImageHolder& image = *owner_.Images().GetImage(State());
  // isDown counts as 0 or 1, so the picture moves one pixel right and down while pressed.
  const QRect area = rect().translated(isDown(), isDown());
  if (!DrawsItself()) {
    // Only a picture that stands in for the missing disabled one is dimmed. An effect's picture is
    // dimmed too, because OwnImage is null while it shows.
    if (State() == ButtonState::Disabled && owner_.Images().OwnImage(State()) == nullptr)
      painter.setOpacity(kDisabledOpacity);
    image.DrawAt(painter, Centred(image.Extent(), area), ColourKey::FirstPixel);
    return;
  }
  if (backIsDefined_ && owner_.Item().style)
    painter.fillRect(rect(), To_QColor(ShownColours().back));
  const bool centred = owner_.Attr().lookFlags & kCentresImage;
  const Point at = centred ? Centred(image.Extent(), area) : From_QPoint(area.topLeft());
  // A centred picture keeps its own extent; any other is drawn from the corner with the button's
  // size.
  const std::optional<Size> size = centred ? std::nullopt : std::optional(From_QSize(area.size()));
  // A transparent picture lets through its light grey, or the colour of the face that its style
  // gives, or the form's colour where the definition names that.
  const uint16_t mode = owner_.Attr().modeFlags;
  if (!(mode & kTransparentImage)) {
    image.DrawAt(painter, at, ColourKey::None, size);
  } else if (owner_.Item().style) {
    image.DrawAt(painter, at, ShownColours().back, size);
  } else if (mode & kImageOnWindowColour) {
    image.DrawAt(painter, at, owner_.GetVentana().BackColour(), size);
  } else {
    image.DrawAt(painter, at, ColourKey::LightGrey, size);
  }
}

void Our_CButton::PaintCaption(QPainter& painter, const QRect& area,
                               Qt::Alignment alignment) const {
  const int flags = static_cast<int>(alignment | Qt::AlignVCenter) | Qt::TextDontClip;
  const ChangeHighlight::Parts* change = highlight_ ? highlight_->Shown() : nullptr;
  painter.setPen(To_QColor(ShownColours().text));
  if (change == nullptr) {
    painter.drawText(area, flags | Qt::TextWordWrap | Qt::TextShowMnemonic, caption_);
    return;
  }
  // The two parts are measured as one text, so that the alignment applies to the whole. The
  // changed part then starts where the unchanged one ends: if that is 40 pixels wide, 40 to the
  // right of the box.
  const QRect box =
      fontMetrics().boundingRect(area, flags, To_QString(change->unchanged + change->changed));
  painter.drawText(box, Qt::TextDontClip, To_QString(change->unchanged));
  painter.setPen(To_QColor(change->colours.text));
  painter.drawText(box.translated(Text_Width(font(), change->unchanged), 0), Qt::TextDontClip,
                   To_QString(change->changed));
}

void Our_CButton::PaintGlyph(QPainter& painter) const {
  const bool radio = owner_.Variant() == ButtonVariant::Radio;
  const bool textLeft = owner_.Item().displayFlags & kTextLeft;
  const bool skinned = Skin_Is_Loaded();
  const bool disabled = State() == ButtonState::Disabled;
  // The raised edge of a group's first button lies around what it draws.
  const bool edged = owner_.Item().optionFlags & kStartsGroup;
  if (edged) DrawBorder(painter);
  const CheckBoxLayout layout = Lay_Out_Check_Box(
      {.client = edged ? Inset(rect(), kEdgeSize) : rect(),
       .radio = radio,
       .textLeft = textLeft,
       .multiLine = caption_.contains('\n'),
       .skinned = skinned,
       .heightInCells = Is_Given_In_Cells(owner_.Attr().height, owner_.Attr().placeFlags)});
  // Measured before any painting because it bounds the colour behind the text and, under a skin,
  // the focus frame.
  const QRect captionBox = fontMetrics().boundingRect(layout.caption, kCheckCaptionFlags, caption_);

  if (skinned) {
    QStyleOptionButton indicator;
    indicator.initFrom(this);
    // initFrom set this to the whole widget; the style would otherwise place the indicator by
    // that.
    indicator.rect = layout.glyph;
    indicator.state.setFlag(QStyle::State_Enabled, !disabled)
        .setFlag(QStyle::State_Sunken, isDown());
    indicator.state |= owner_.IsChecked() ? QStyle::State_On : QStyle::State_Off;
    style()->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                           &indicator, &painter, this);
  } else {
    // The row is 2 when disabled, else 1 when pressed and 0 at rest; a disabled button that is
    // down still shows as disabled. The column is 1 when checked.
    const OwnPicture picture =
        (radio ? kRadioPictures : kCheckPictures)[disabled ? 2 : isDown()][owner_.IsChecked()];
    const CachedImage image =
        Image_Cache_Resource("#" + std::to_string(static_cast<int>(picture)), picture);
    image->DrawAt(painter, From_QPoint(layout.glyph.topLeft()), ColourKey::LightGrey,
                  From_QSize(layout.glyph.size()));
  }

  // The caption's own colour lies behind its text alone; under a skin, only a style gives one.
  const QColor back = To_QColor(ShownColours().back);
  if (back != System(SystemColour::ButtonFace) && (!skinned || owner_.Item().style))
    painter.fillRect(captionBox, back);
  PaintCaption(painter, layout.caption, Qt::AlignLeft);
  if (HasOwnFocus() && !disabled) DrawFocusFrame(painter, skinned ? captionBox : layout.focus);
}

void Our_CButton::DrawBorder(QPainter& painter) const {
  using enum SystemColour;
  // The inner call runs first and paints the outer ring; what it returns is the rectangle of the
  // inner ring. Together they are two pixels wide.
  Draw_Ring(painter, Draw_Ring(painter, rect(), ButtonHighlight, DarkShadow), ButtonFace,
            ButtonShadow);
}

// In dots that alternate with gaps of one pixel.
void Our_CButton::DrawFocusFrame(QPainter& painter, const QRect& frame) const {
  // PaintPicture may have lowered the opacity for a disabled picture, and the frame must not be
  // dimmed with it.
  painter.setOpacity(1);
  QPen dots(To_QColor(ShownColours().text), 1);
  dots.setDashPattern({1, 1});
  painter.setPen(dots);
  painter.setBrush(Qt::NoBrush);
  // An outline drawn with a pen one pixel wide reaches one pixel beyond the rectangle's width and
  // height, so both are cut by one to stay inside the frame.
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
}

}  // namespace kiv
