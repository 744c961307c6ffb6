/*
 * Paints a label and turns the messages that reach its window into calls on its owner. The owner
 * pushes in text, alignment and position. Colours come in layers, the resolved style, then an
 * effect, then an animation, which ShownColours merges when paintEvent asks. text_ keeps the text
 * unbroken, while the QLabel holds the fitted copy that is painted. UpdateColours has to run
 * before ShowValueChange or AnimateColour, since both start from the colours it stores.
 */
#include "kiv/controls/label/label_window.h"

#include <QPainter>

#include "kiv/controls/label/label.h"
#include "kiv/controls/label/label_flags.h"
#include "kiv/forms/captions.h"
#include "kiv/forms/effect_hooks.h"
#include "kiv/forms/moved_coordinates.h"
#include "kiv/forms/ventana.h"
#include "kiv/look/colour_animation.h"
#include "kiv/look/skin.h"
#include "kiv/look/text_measure.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

using namespace label_flags;

constexpr int kParkedTop = -200;

}  // namespace

Our_CStatic::Our_CStatic(QWidget* parent, CVentanaControlTexto& owner)
    : QLabel(parent), MessageTarget(this, owner.Id()), owner_(owner) {
  setTextFormat(Qt::PlainText);
  // A label that is not clickable lets the mouse through to what lies behind it.
  setAttribute(Qt::WA_TransparentForMouseEvents, !owner.IsClickable());
}

const ObjectItem& Our_CStatic::Item() const { return owner_.GetDefinition().item; }

bool Our_CStatic::IsBoxed() const { return Item().displayFlags & kFramed; }

void Our_CStatic::PlaceAligned(LabelAlignment anchor, const Rect& rect, bool hidden) {
  QRect place = To_QRect(rect);
  // With the rectangle at 200 and 50 wide, Right puts the window at 150 to 200 and Centre at 175
  // to 225.
  if (anchor == LabelAlignment::Right) place.translate(-rect.Width(), 0);
  if (anchor == LabelAlignment::Centre) place.translate(-rect.Width() / 2, 0);
  if (!IsBoxed()) {
    if (Item().stepFlags & kHasHorizontalOffset) place.translate(Item().horizontalOffset, 0);
    if (Item().stepFlags & kHasVerticalOffset) place.translate(0, Item().verticalOffset);
  }
  // Only the top changes, so a parked label keeps its column and its size.
  if (hidden) place.moveTop(kParkedTop);
  setGeometry(place);
}

void Our_CStatic::SetText(std::string text, LabelAlignment alignment) {
  const bool changed = text != text_;
  text_ = std::move(text);
  if (std::exchange(alignment_, alignment) != alignment) update();
  // An unchanged text leaves a running highlight alone, while an inactive one is updated
  // regardless.
  if (highlight_ && (changed || !highlight_->IsActive())) highlight_->Update(text_);
  FitPathText();
}

void Our_CStatic::FitPathText() {
  // Starts from text_ and not from the fitted copy, so breaks made for an earlier width do not
  // pile up.
  std::string fitted = text_;
  if (Item().displayFlags & kMultiLine) Measure_Caption(font(), TextArea().width(), fitted);
  setText(To_QString(fitted));
}

ColourPair Our_CStatic::UpdateColours() {
  ColourPair resolved;
  ColorRequestList requests;
  Request_Pair(requests, resolved, IsBoxed() ? scheme::kFieldDisabled : scheme::kLiteral,
               SystemColour::WindowText, SystemColour::Window);
  Resolve_Style(Item().style, requests, owner_.GetColourTable());
  if (std::exchange(colours_, resolved) != resolved) update();
  return resolved;
}

ColourPair Our_CStatic::ShownColours() const {
  ColourPair shown = colours_;
  if (const ControlColours& effect = owner_.Colours(); effect.effectActive) {
    shown = {effect.text, effect.back};
  }
  // An animation replaces only the background, and returns before the window colour can be turned
  // into transparency.
  if (animation_ != 0) return {shown.text, animationColour_};

  const Colour window = System_Colour(SystemColour::Window);
  // The window colour stands for no background: a bare label then lets its parent show, and a
  // boxed one is filled with it.
  if (shown.back == window || shown.back == kColourTransparent) {
    shown.back = IsBoxed() ? window : kColourTransparent;
  }
  return shown;
}

// Gives highlights and flashes a real colour to start from, with the ventana's background in place
// of transparency. Effects and animations are left out.
Colour Our_CStatic::SolidBackground() const {
  const Colour window = System_Colour(SystemColour::Window);
  if (colours_.back != window && colours_.back != kColourTransparent) return colours_.back;
  return IsBoxed() ? window : owner_.GetVentana().BackColour();
}

void Our_CStatic::ShowValueChange() {
  if (!highlight_) highlight_.emplace();
  highlight_->Setup(Item().highlightStyle, Handle(), {colours_.text, SolidBackground()});
}

const ChangeHighlight::Parts* Our_CStatic::ShownChange() const {
  return highlight_ ? highlight_->Shown() : nullptr;
}

void Our_CStatic::AnimateColour() {
  Colour flash = kColourUndefined;
  Resolve_Style(Item().flashStyle,
                {{SystemColour::Window, scheme::kChangeFlash, ColourVariant::First, &flash}},
                owner_.GetColourTable());
  StartColorAnimation(Handle(), flash, SolidBackground());
}

char Our_CStatic::Mnemonic() const { return Has_Mnemonic_Marks(Item()) ? Mnemonic_Of(text_) : 0; }

void Our_CStatic::OnTimer(int id) {
  if (id != ChangeHighlight::kTimer || !highlight_) return;
  highlight_->Update(text_);
  update();
}

std::optional<int64_t> Our_CStatic::OnMessage(Message& message) {
  const EncodedCoord coordinate = Encode_Coord(message.wParam, message.lParam);
  switch (message.number) {
    case VWM_REFRESH_LABEL:
      owner_.Redisplay();
      // Redisplay can run program code that ends the label, so it is painted only if it is still
      // alive.
      if (IsAlive()) Paint_Now(*this);
      break;
    case VWM_SWITCH_EFFECTS: owner_.AttachTip(message.wParam != 0); break;
    case VWM_SET_LEFT: owner_.Move(coordinate, {}); break;
    case VWM_SET_TOP: owner_.Move({}, coordinate); break;
    case VWM_SET_WIDTH: owner_.Resize(coordinate, {}); break;
    case VWM_SET_HEIGHT: owner_.Resize({}, coordinate); break;
    case VWM_SET_POSITION:
      owner_.Move(Given_Pixels(message.wParam), Given_Pixels(message.lParam));
      break;
    case VWM_SET_SIZE:
      owner_.Resize(Given_Pixels(message.wParam), Given_Pixels(message.lParam));
      break;
    case VWM_EFECTO_APPLY:
    case VWM_EFECTO_STEP: return OnEffect(message);
    case VWM_ANIM_STEP:
    case VWM_ANIM_END: return OnAnimation(message);
    default: return std::nullopt;
  }
  // Handled messages answer 1, or what the effect and animation handlers return; the empty result
  // is kept for messages the label does not know.
  return 1;
}

int64_t Our_CStatic::OnEffect(Message& message) {
  const auto* payload = message.Payload<RunningEffectPtr>();
  if (!payload) return 0;
  RunningEffect& effect = **payload;
  if (message.number == VWM_EFECTO_APPLY) {
    owner_.SetColors(effect.Colours(), message.lParam != 0);
    return 1;
  }
  // An effect without a colour mode shows its step through a full redisplay. StepHandled follows
  // once the label has taken the step over.
  if (effect.HasColourMode()) {
    owner_.SetColors(effect.Colours());
  } else {
    Send_Message(Handle(), VWM_REFRESH_LABEL);
  }
  effect.StepHandled();
  return 1;
}

int64_t Our_CStatic::OnAnimation(Message& message) {
  const auto* payload = message.Payload<ColourAnimationPtr>();
  if (!payload) return 0;
  const CCustomAnimationController& animation = **payload;
  // The first step to arrive claims the label: while sequence 7 runs, a step of 8 answers 0 and
  // changes nothing, until an end message clears animation_.
  if (message.number == VWM_ANIM_END) {
    animation_ = 0;
  } else if (animation_ == 0 || animation_ == animation.sequence) {
    animation_ = animation.sequence;
    animationColour_ = animation.current;
  } else {
    return 0;
  }
  update();
  return 1;
}

// Inside the edge of a field, and once a skin is loaded a pixel more at either side.
QRect Our_CStatic::TextArea() const {
  if (!IsBoxed()) return rect();
  const int edge = Item().displayFlags & kNoEdge ? 0 : kEdgeSize;
  const int side = edge + (Skin_Is_Loaded() ? kBorderSize : 0);
  return rect().adjusted(side, edge, -side, -edge);
}

int Our_CStatic::TextFlags() const {
  int flags = Qt::TextExpandTabs | Qt::AlignLeft;
  if (alignment_ == LabelAlignment::Right) flags = Qt::TextExpandTabs | Qt::AlignRight;
  if (alignment_ == LabelAlignment::Centre) flags = Qt::TextExpandTabs | Qt::AlignHCenter;
  if (Has_Mnemonic_Marks(Item())) flags |= Qt::TextShowMnemonic;
  if (IsBoxed() && !(Item().displayFlags & kMultiLine)) {
    return flags | Qt::AlignVCenter | Qt::TextSingleLine;
  }
  // Wrapping in a label of one line would only hide its last word.
  const bool hasSecondLine = TextArea().height() >= 2 * fontMetrics().height();
  // With a font 16 pixels high, wrapping starts at a text area 32 high.
  return hasSecondLine ? flags | Qt::TextWordWrap : flags;
}

void Our_CStatic::PaintBox(QPainter& painter) const {
  painter.setPen(To_QColor(System_Colour(SystemColour::ActiveBorder)));
  // Half a pixel inwards, a pen one pixel wide lies wholly inside the widget instead of straddling
  // its edge.
  painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void Our_CStatic::PaintChange(QPainter& painter, const ChangeHighlight::Parts& change) const {
  const QRect area = TextArea();
  const int head = Text_Width(font(), change.unchanged);
  const int tail = Text_Width(font(), change.changed);
  // With the area at 2 and 100 wide, a head of 30 and a tail of 20, the changed part starts at 32
  // when left-aligned, at 82 when right-aligned and at 32 + 25 = 57 when centred.
  int left = area.left() + head;
  if (alignment_ == LabelAlignment::Right) left = area.left() + area.width() - tail;
  if (alignment_ == LabelAlignment::Centre) left += (area.width() - head - tail) / 2;

  const QRect changed(left, area.top(), tail, area.height());
  const Colour back = change.colours.back;
  // paintEvent has already drawn the whole text, so the fill must not be transparent or the old
  // drawing of this part would show through.
  painter.fillRect(changed, To_QColor(back == kColourTransparent ? SolidBackground() : back));
  painter.setPen(To_QColor(change.colours.text));
  painter.drawText(changed, (TextFlags() & Qt::AlignVertical_Mask) | Qt::TextSingleLine,
                   To_QString(change.changed));
}

void Our_CStatic::paintEvent(QPaintEvent*) {
  const ColourPair colours = ShownColours();
  QPainter painter(this);
  if (colours.back != kColourTransparent) painter.fillRect(rect(), To_QColor(colours.back));
  if (IsBoxed() && !(Item().displayFlags & kNoEdge)) PaintBox(painter);
  painter.setPen(To_QColor(colours.text));
  painter.drawText(TextArea(), TextFlags(), text());
  if (const ChangeHighlight::Parts* change = ShownChange()) PaintChange(painter, *change);
}

}  // namespace kiv
