/*
 * Builds, measures and refreshes a label whose text, font, colours and visibility come from its
 * definition. Create makes the window; Redisplay evaluates the definition again and compares the
 * outcome with the state kept from before. Evaluation precedes measuring, since the size depends
 * on the font_ and text_ it leaves behind, and PlaceText then turns origin and size into a window
 * position. Evaluating can run program code that ends the label, which is why IsAlive is asked
 * between steps.
 */
#include "kiv/controls/label/label.h"

#include "kiv/controls/label/install.h"
#include "kiv/controls/label/label_flags.h"
#include "kiv/controls/label/label_window.h"
#include "kiv/forms/control_effects.h"
#include "kiv/forms/control_factory.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/tool_tips.h"
#include "kiv/forms/ventana.h"
#include "kiv/look/named_font.h"
#include "kiv/look/text_measure.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

using namespace label_flags;

// A data item this long is a text of unknown length, not a column to be kept free.
constexpr int kUnboundedCount = 100;

bool Gives_Size(const ObjectAttr& attr) {
  return attr.height != 0 || attr.width != 0 ||
         (attr.placeFlags & (kWidthInPercent | kHeightInPercent));
}

}  // namespace

bool CVentanaControlTexto::IsFramed() const { return Item().displayFlags & kFramed; }

bool CVentanaControlTexto::IsClickable() const {
  return IsFramed() && (Item().inputFlags & kHasTip);
}

bool CVentanaControlTexto::TakesNoWidth() const {
  return !IsFramed() && text_.alignment == LabelAlignment::Left && text_.shown.empty();
}

void CVentanaControlTexto::Create() {
  label_ = MakeWindow<Our_CStatic>(*this);
  EvaluateVisibility();
  // A hidden label runs no display procedures and gets no text, but PlaceText still measures it
  // with font_, so the font has to be resolved here too.
  if (hidden_) {
    ResolveFont();
    ApplyStyle();
  } else {
    EvaluateContents();
  }
  if (!IsAlive()) return;

  PlaceText();
  // A label with a relative column or row does not extend the layout; Layout places it again
  // instead.
  if (!(relativeFlags_ & (kColumnRelative | kRowRelative))) {
    GetVentana().ExtendLayout(Bounds());
  }
  // The highlight takes the colours just resolved, and has to exist before SetText hands over the
  // first text.
  if (Item().stepFlags & kHighlightsChanges) label_->ShowValueChange();
  if (!hidden_) label_->SetText(text_.shown, text_.alignment);
  label_->setVisible(!hidden_);
  caption_ = text_.shown;

  BindData(GetDefinition().attr.label);
  if (IsAlive() && (Item().listFlags & kLive)) Add_Live_Control(*this);
  UpdateEffects(enabled_, EffectStart::First);
  UpdateTip();
}

void CVentanaControlTexto::Destroy() {
  if (label_ && (Item().listFlags & kHasEffects)) {
    Call_If_Set(Effect_Hooks().removeWindow, Handle());
  }
  CVentanaControl::Destroy();
}

void CVentanaControlTexto::Redisplay(int) {
  if (!label_ || !IsShown() || !IsAlive()) return;
  const bool wasEnabled = enabled_;
  EvaluateVisibility();
  // caption_ stays as it was, so a label that comes back with the same text does not flash.
  if (hidden_) {
    label_->clear();
    label_->hide();
    return;
  }

  EvaluateContents();
  UpdateTip();
  if (!IsAlive()) return;
  PlaceText();
  label_->SetText(text_.shown, text_.alignment);
  label_->show();
  Trace(LogDetailFlags::Details, "Static {} {}", Handle_Number(Handle()), text_.shown);

  const bool changed = std::exchange(caption_, text_.shown) != text_.shown;
  if (changed && (Item().stepFlags & kFlashesChanges) && Runtime_Settings().flashChanges) {
    label_->AnimateColour();
  }
  UpdateEffects(wasEnabled, EffectStart::Again);
}

// The label's own hide condition takes precedence: kHiddenWithPrevious is looked at only without
// one. A hidden label is also disabled, and its enable condition is then not evaluated.
void CVentanaControlTexto::EvaluateVisibility() {
  const ObjectAttr& attr = GetDefinition().attr;
  if (attr.conditionFlags & ObjectAttr::kHasHideCondition) {
    hidden_ = Eval_Expr_Int(attr.hideCondition) != 0;
  } else {
    hidden_ = (Item().displayFlags & kHiddenWithPrevious) && IsPrevSiblingHidden();
  }
  enabled_ = !hidden_ && (!(attr.conditionFlags & ObjectAttr::kHasEnableCondition) ||
                          Eval_Expr_Int(attr.enableCondition) != 0);
}

void CVentanaControlTexto::EvaluateContents() {
  // The procedures come first because they can change the values that the text is read from.
  Run_Phase_Procedures(GetDefinition(), Phase::Display, PhasePart::Before);
  if (!IsAlive()) return;
  ResolveFont();
  text_ = Evaluate_Label_Text(GetDefinition());
  ApplyStyle();
}

void CVentanaControlTexto::ResolveFont() {
  const NamedFont* font =
      Get_Style_Font(Item().fontGroup, Eval_Composite_Text(Item().fontStyle, ""));
  if (std::exchange(font_, font) != font) label_->setFont(font->font);
}

void CVentanaControlTexto::ApplyStyle() {
  if (!label_) return;
  const ColourPair usual = label_->UpdateColours();
  colours_.defaultText = usual.text;
  colours_.defaultBack = usual.back;
}

void CVentanaControlTexto::UpdateTip() {
  if (!IsClickable()) return;
  const SplitText tip = Eval_Composite_Text_Ex(Item().tip, SplitSide::Before).value;
  // A tip with the same text keeps its tool, even if the numbers beside the text differ.
  if (!IsAlive() || std::exchange(tipText_, tip.text) == tip.text) return;

  if (!(Item().checkFlags & kMarkupTip)) {
    ToolTip* plain = GetVentana().EnsureToolTip(tip.integer, tip.thousandths);
    if (plain) plain->AddTool(Handle(), tip.text);
  } else if (CustomToolTip* markup = GetVentana().GetCustomToolTip()) {
    markup->AddTool(Handle(), tip.text, tip.integer, tip.thousandths);
    markupTip_ = markup;
  }
}

void CVentanaControlTexto::UpdateEffects(bool wasEnabled, EffectStart start) {
  if (!(Item().listFlags & kHasEffects) || hidden_) return;
  // On the first start the condition is evaluated even for a disabled label; later a disabled one
  // passes no value instead.
  const bool mayPlay = enabled_ || start == EffectStart::First;
  const std::optional<bool> holds = mayPlay ? Effect_Condition(Item().effects) : std::nullopt;
  if (IsAlive())
    Follow_Effect_Condition(Item().effects, Handle(), start, holds, wasEnabled, enabled_);
}

void CVentanaControlTexto::AttachTip(bool on) {
  if (!on) {
    Call_If_Set(Effect_Hooks().restartWindow, Handle());
  } else if (Item().listFlags & kHasEffects) {
    Call_If_Set(Effect_Hooks().schedule, Item().effects, Handle(), EffectStart::Again);
  }
}

bool CVentanaControlTexto::PreTranslateMouse(Point point) {
  if (!label_ || hidden_ || !IsClickable()) return false;
  return label_->rect().contains(label_->mapFrom(&GetVentana(), To_QPoint(point)));
}

// None when the label is as wide as its text.
std::optional<int> CVentanaControlTexto::CharCount() const {
  // A fixed count overrules the text: a width of 12 keeps twelve characters free, and zero or less
  // falls back to the extent of the text.
  if (Item().inputFlags & kFixedCount) {
    return Item().width > 0 ? std::optional<int>(Item().width) : std::nullopt;
  }
  // A bare literal without a given size is as wide as its text. A room of 100 or more counts as
  // unbounded, so 99 is the most that is kept free.
  const bool keepsRoom = IsFramed() || text_.numeric || Gives_Size(GetDefinition().attr);
  if (!keepsRoom || text_.room == 0 || text_.room >= kUnboundedCount) return std::nullopt;
  return text_.room;
}

int CVentanaControlTexto::NaturalWidth() const {
  const int extent = Text_Width(font_->font, text_.measured);
  const std::optional<int> count = CharCount();
  if (!count) return extent > 0 && !IsFramed() ? extent + 1 : extent;

  const int charWidth = text_.numeric ? font_->digitWidth : font_->letterWidth;
  // The scaled character width is in tenths of a pixel: 65 for each of 8 characters gives 65 * 8 /
  // 10 = 52 pixels.
  const int width = Scale_Char_Width(charWidth, Item().fontScale) * *count / 10;
  if (text_.numeric) return width;
  // Without a frame or fixed count the room is only an upper limit: where it allows 70 pixels and
  // the text needs 45, the width is 45.
  return IsFramed() || (Item().inputFlags & kFixedCount) ? width : std::min(width, extent);
}

Size CVentanaControlTexto::Measure() {
  const QFontMetrics metrics = label_->fontMetrics();
  const std::optional<int> givenWidth = ComputeWidth();
  const std::optional<int> givenHeight = ComputeHeight();
  Size size{givenWidth ? *givenWidth : NaturalWidth(), givenHeight.value_or(metrics.height())};
  if (!IsFramed()) {
    // Zero stays zero, so an empty bare label takes no width. A bare text of 40 pixels with no
    // count or given width becomes 41 in NaturalWidth and 42 here.
    if (size.width != 0) ++size.width;
    return size;
  }
  size.width += Ventana::GetFrameExtent().width;
  // The point of a number is narrower than a digit, whatever gave the width.
  if (text_.numeric && text_.measured.find('.') != std::string::npos) {
    size.width -= metrics.averageCharWidth() / 2 + 1;
  }
  if (!givenHeight) {
    size.height += 2 * kEdgeSize + (metrics.leading() > 0 ? metrics.leading() : 2 * kBorderSize);
  }
  return size;
}

// Brings a bare text into line with the text of the framed controls in its row.
int CVentanaControlTexto::TopOffset() const {
  return !IsFramed() || (Item().displayFlags & kMultiLine) ? kEdgeSize : 0;
}

void CVentanaControlTexto::PlaceText() {
  ComputeOrigin();
  // A position set by Move outlives a redisplay, because it replaces the origin that ComputeOrigin
  // has just worked out.
  if (movedColumn_) origin_.x = GetVentana().XToPixels({.code = *movedColumn_}).pixels;
  if (movedRow_) origin_.y = GetVentana().YToPixels({.code = *movedRow_}).pixels;
  origin_.y += TopOffset();
  size_ = Measure();
  PlaceWindow();
}

void CVentanaControlTexto::PlaceWindow() {
  size_ = {std::max(size_.width, 0), std::max(size_.height, 0)};
  // The two anchor bits hold the numbers of LabelAlignment: 0x4000 >> 13 is 2, Right. Zero matches
  // none of them and is placed like Left.
  const LabelAlignment anchor{(GetDefinition().attr.alignmentFlags & kAnchorMask) >> kAnchorShift};
  label_->PlaceAligned(anchor, Bounds(), hidden_ && IsFramed());
}

void CVentanaControlTexto::Layout() {
  // Without relative flags the layout has no bearing on the label. A hidden one can wait, since
  // Redisplay places it when it comes back.
  if (!label_ || !font_ || relativeFlags_ == 0 || hidden_) return;
  PlaceText();
  label_->FitPathText();
}

void CVentanaControlTexto::Move(std::optional<EncodedCoord> column,
                                std::optional<EncodedCoord> row) {
  if (column) movedColumn_ = column;
  if (row) movedRow_ = row;
  if (column) origin_.x = GetVentana().XToPixels({.code = *column}).pixels;
  if (row) origin_.y = GetVentana().YToPixels({.code = *row}).pixels + TopOffset();
  PlaceWindow();
}

void CVentanaControlTexto::Resize(std::optional<EncodedCoord> width,
                                  std::optional<EncodedCoord> height) {
  // Only size_ takes the new value, so the next PlaceText overwrites it with a measured one.
  if (width) size_.width = GetVentana().XToPixels({CoordKind::Size, *width, origin_.x}).pixels;
  if (height) size_.height = GetVentana().YToPixels({CoordKind::Size, *height, origin_.y}).pixels;
  PlaceWindow();
  if (!hidden_) label_->FitPathText();
}

void Install_Labels() { Register_Control<CVentanaControlTexto>(ControlKind::Label); }

}  // namespace kiv
