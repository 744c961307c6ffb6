/*
 * Draws a titled frame, or a single rule when its height or width is at most 1, and keeps it in
 * step with the form's data. The control evaluates conditions, title and place, and hands the
 * results to its widget, which only resolves colours and paints. Create must make the widget and
 * set its font before anything is placed, since the title's height enters into the geometry. A
 * refresh message to the widget goes back to the control's Redisplay and is then painted at once.
 */
#include "kiv/controls/group_box/group_box.h"

#include <QPainter>

#include "kiv/controls/group_box/install.h"
#include "kiv/forms/captions.h"
#include "kiv/forms/control_factory.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/look/named_font.h"
#include "kiv/look/text_measure.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/interpreter/evaluate.h"

namespace kiv {
namespace {

constexpr uint16_t kHiddenWithPrevious = 0x0004;  // of ObjectContainer::flags4

constexpr int kTitleLeft = 7;
constexpr int kTitlePadding = 2;
constexpr qreal kCornerRadius = 2;

// A height in percent is excluded, since 1 would there mean a hundredth and not a thin line.
bool Is_Level_Rule(const ObjectAttr& attr) {
  return attr.height <= 1 && !(attr.placeFlags & kHeightInPercent);
}

bool Is_Upright_Rule(const ObjectAttr& attr) {
  return attr.width <= 1 && !(attr.placeFlags & kWidthInPercent);
}

}  // namespace

Our_GroupBox::Our_GroupBox(QWidget* parent, CVentanaControl& owner)
    : QWidget(parent), MessageTarget(this, owner.Id()), owner_(owner) {
  // Clicks pass through the frame to whatever lies under it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Our_GroupBox::SetTitle(std::string title) {
  if (title == title_) return;
  title_ = std::move(title);
  update();
}

void Our_GroupBox::ResolveColours() {
  const ObjectContainer& container = owner_.GetDefinition().container;
  ColorRequestList requests;
  Request_Pair(requests, colours_, scheme::kLiteral, SystemColour::WindowText,
               SystemColour::Window);
  requests.push_back({SystemColour::ActiveBorder, scheme::kNone, ColourVariant::First, &border_});
  Resolve_Style(container.flags2 & window_flags::kHasStyle ? container.style : CodeRef(), requests,
                owner_.GetColourTable());
  // The plain window colour, whether by default or from the style, is taken as no background:
  // paintEvent then fills nothing and what lies behind shows through.
  if (colours_.back == System_Colour(SystemColour::Window)) colours_.back = kColourTransparent;
  update();
}

std::optional<int64_t> Our_GroupBox::OnMessage(Message& message) {
  if (message.number != VWM_REFRESH_LABEL) return std::nullopt;
  owner_.Redisplay();
  // Redisplay evaluates the form's expressions, which may close the window; it is painted only if
  // it is still there.
  if (IsAlive()) Paint_Now(*this);
  return 1;
}

char Our_GroupBox::Mnemonic() const { return Mnemonic_Of(title_); }

QRect Our_GroupBox::TitleRect() const {
  if (title_.empty()) return {};
  // Measured without the mnemonic's mark, which isn't drawn as a character: "&Name" takes the
  // width of "Name" plus 2 pixels on each side.
  const int width = Text_Width(font(), Strip_Mnemonic(title_)) + 2 * kTitlePadding;
  return {kTitleLeft, 0, width, fontMetrics().height()};
}

// An etched line at the foot of the rule's own height, below which the title hangs: the shadow
// and, unless the shadow is black, the light of a menu under it.
void Our_GroupBox::PaintRule(QPainter& painter) const {
  // The same height that PlaceFrame gives a level rule, so the two must change together.
  const int foot = kEdgeSize + fontMetrics().height() / 2;
  const Colour shadow = System_Colour(SystemColour::ButtonShadow);
  const int right = width() - 1;
  painter.setPen(To_QColor(shadow));
  painter.drawLine(0, foot - 2, right, foot - 2);
  if (shadow != Rgb(0, 0, 0)) {
    painter.setPen(To_QColor(System_Colour(SystemColour::Menu)));
    painter.drawLine(0, foot - 1, right, foot - 1);
  }
}

// It runs through the middle of the title's line, and is left out behind the title.
void Our_GroupBox::PaintOutline(QPainter& painter) const {
  const ObjectAttr& attr = owner_.GetDefinition().attr;
  const int titleMiddle = fontMetrics().height() / 2;
  // The half pixels put a line one pixel wide on pixel centres, where antialiasing leaves it
  // sharp.
  const QRectF outline = QRectF(rect()).adjusted(0.5, titleMiddle + 0.5, -0.5, -0.5);
  painter.save();
  // Cutting the title out of the clip, instead of painting over the line, also works on a
  // transparent background. Without a title nothing is cut out.
  painter.setClipRegion(QRegion(rect()) - TitleRect());
  if (Is_Level_Rule(attr)) {
    PaintRule(painter);
    return painter.restore();
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(To_QColor(border_));
  if (Is_Upright_Rule(attr)) {
    painter.drawLine(outline.topLeft(), outline.bottomLeft());
  } else {
    painter.drawRoundedRect(outline, kCornerRadius, kCornerRadius);
  }
  painter.restore();
}

void Our_GroupBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (colours_.back != kColourTransparent) painter.fillRect(rect(), To_QColor(colours_.back));
  PaintOutline(painter);
  painter.setPen(To_QColor(isEnabled() ? colours_.text : System_Colour(SystemColour::GrayText)));
  painter.drawText(TitleRect(), Qt::AlignCenter | Qt::TextShowMnemonic, To_QString(title_));
}

void CVentanaGroupBox::Create() {
  const ObjectContainer& container = GetDefinition().container;
  box_ = MakeWindow<Our_GroupBox>(*this);
  font_ = Get_Style_Font(container.fontGroup, Eval_Composite_Text(container.fontStyle, ""));
  box_->setFont(font_->font);

  const Rect frame = FrameRect();
  // The layout is told of the full frame, before PlaceFrame narrows it to a rule.
  GetVentana().ExtendLayout(frame);
  PlaceFrame(frame);
  Redisplay();
  BindData(GetDefinition().attr.label);
  if (IsAlive() && (container.flags2 & window_flags::kLive)) Add_Live_Control(*this);
}

void CVentanaGroupBox::Redisplay(int) {
  if (!box_ || !IsShown() || !IsAlive()) return;
  const ObjectAttr& attr = GetDefinition().attr;
  // Without an enable condition the box is enabled.
  box_->setEnabled(!(attr.conditionFlags & ObjectAttr::kHasEnableCondition) ||
                   Eval_Expr_Int(attr.enableCondition) != 0);
  if (attr.conditionFlags & ObjectAttr::kHasHideCondition) {
    hidden_ = Eval_Expr_Int(attr.hideCondition) != 0;
  } else {
    // The previous sibling counts only when the box has no hide condition of its own.
    hidden_ = (GetDefinition().container.flags4 & kHiddenWithPrevious) && IsPrevSiblingHidden();
  }
  // The title's expression isn't evaluated while the box is hidden.
  if (!hidden_) {
    box_->SetTitle(Eval_Expr_Text(attr.title).value);
    box_->ResolveColours();
  }
  if (IsAlive()) box_->setVisible(!hidden_);
}

void CVentanaGroupBox::ApplyStyle() {
  if (box_) box_->ResolveColours();
}

void CVentanaGroupBox::Layout() {
  // With no relative flags the frame stays where Create put it.
  if (box_ && relativeFlags_ != 0) PlaceFrame(FrameRect());
}

// Half a cell inside the container's own rectangle.
Rect CVentanaGroupBox::FrameRect() {
  const Size cell = GetVentana().CellSize();
  const Point origin = ComputeOrigin();
  const Size size{ComputeWidth().value_or(0), ComputeHeight().value_or(0)};
  // The top edge alone stays in place, as the outline already starts half a title lower. With
  // cells of 8 by 16, a container at 10, 20 of 200 by 100 gives a frame at 14, 20 of 192 by 92.
  return Rect::At({origin.x + cell.width / 2, origin.y},
                  {size.width - cell.width, size.height - cell.height / 2});
}

void CVentanaGroupBox::PlaceFrame(Rect frame) {
  const ObjectAttr& attr = GetDefinition().attr;
  const int titleHeight = box_->fontMetrics().height();
  if (Is_Upright_Rule(attr)) frame.right = frame.left + kEdgeSize;
  if (Is_Level_Rule(attr)) frame.bottom = frame.top + kEdgeSize + titleHeight / 2;
  Place(frame);
  // The title hangs below a level rule.
  if (Is_Level_Rule(attr)) box_->resize(box_->width(), titleHeight);
}

// Must run before a form can create controls of this kind through the registration.
void Install_Group_Boxes() { Register_Control<CVentanaGroupBox>(ControlKind::GroupBox); }

}  // namespace kiv
