// The form's colours, icons and background.
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include "kiv/forms/form_hooks.h"
#include "kiv/forms/status_bar.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/look/skin.h"
#include "kiv/toolkit/immortal.h"
#include "kiv/toolkit/look.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/evaluate.h"

namespace kiv {
namespace {

using namespace window_flags;

// Elements of the colour scheme.
constexpr int kWindowElement = 1;
// ResolveColours walks the table from here up to ColourTable::kElementCount. Element 1 is left out
// of that walk because it is requested separately, for the form's own text and background.
constexpr int kFirstTableElement = 2;
constexpr int kListBoxElement = 22;

constexpr size_t kLongestSkinName = 23;
constexpr int kShadowDepth = 4;
constexpr int kDarkestShadow = 50;  // percent of the colour's brightness
constexpr int kSmallIcon = 16;
constexpr int kLargeIcon = 32;

struct SharedIcon {
  QIcon icon;
};

// Null images are skipped, so a set in which nothing could be loaded gives a null icon.
// RefreshIcons relies on that to tell whether there is an icon at all.
QIcon Icon_Of(std::initializer_list<QImage> images) {
  QIcon icon;
  for (const QImage& image : images) {
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

// Tries three names for one icon: for "KEY" these are "KEY16X", "KEY16" and "KEY32". Whatever is
// found goes into the same QIcon. Without a hook the result is null.
QIcon Icon_Named(const std::string& name) {
  const auto& load = Form_Hooks().loadIcon;
  return load ? Icon_Of({load(name + "16X"), load(name + "16"), load(name + "32")}) : QIcon();
}

QIcon Default_Icon() {
  const auto& draw = Form_Hooks().defaultIcon;
  return draw ? Icon_Of({draw(kSmallIcon), draw(kLargeIcon)}) : QIcon();
}

// The corner "radius" that programs give is the width of the corner's ellipse.
QPainterPath Rounded(const QRectF& rect, int cornerRadius) {
  QPainterPath path;
  // Qt wants radii where the caller gives a full width, hence the halves: a cornerRadius of 10
  // becomes a radius of 5 on both axes.
  path.addRoundedRect(rect, cornerRadius / 2.0, cornerRadius / 2.0);
  return path;
}

QRect Without_Shadow(const QRect& rect) {
  return rect.adjusted(0, 0, -kShadowDepth, -kShadowDepth);
}

}  // namespace

// Windows keep the icon they already have. The next RefreshIcons to find the shared icon null
// chooses a new one.
void Clear_Shared_Icons() { Immortal<SharedIcon>().icon = QIcon(); }

void Ventana::RefreshIcons() {
  if (IsFrameless() || definition_->container.flags2 & kNoCaption) return;
  const ObjectAttr& attr = definition_->attr;
  const QIcon own =
      attr.lookFlags & kHasIcon ? Icon_Named(Eval_Expr_Text(attr.icon).value) : QIcon();
  QIcon& shared = Immortal<SharedIcon>().icon;
  // The first form to get here decides the icon for forms that have none: its own if it has one,
  // otherwise the default. If the default is null too, the shared icon stays null and the next
  // form tries again.
  if (shared.isNull()) shared = own.isNull() ? Default_Icon() : own;
  setWindowIcon(own.isNull() ? shared : own);
}

void Ventana::ResolveColours() {
  // The style code can run procedures, which must not find the table half filled.
  Colours resolved = colours_;
  // The requests carry pointers into `resolved`, so that copy has to outlive the Resolve_Style
  // call, which fills it through them.
  ColorRequestList requests{
      {SystemColour::WindowText, kWindowElement, ColourVariant::First, &resolved.text},
      {SystemColour::Window, kWindowElement, ColourVariant::Second, &resolved.back}};
  for (int element = kFirstTableElement; element < ColourTable::kElementCount; ++element) {
    Request_Table_Element(requests, resolved.table, element);
  }
  const ObjectContainer& container = definition_->container;
  Resolve_Style(container.flags2 & kHasStyle ? container.style : CodeRef(), requests);
  // The copy started from colours_, so what was not requested here, such as the list colours, is
  // carried over unchanged.
  colours_ = resolved;
}

// Passes an empty code reference, so there is no style code to run halfway, and the results can go
// straight into colours_ without a copy.
void Ventana::ResolveListColours() {
  Resolve_Style(
      {}, {{SystemColour::WindowText, kListBoxElement, ColourVariant::First, &colours_.listText},
           {SystemColour::Window, kListBoxElement, ColourVariant::Second, &colours_.listBack}});
}

void Ventana::ApplySkinExpression(bool again) {
  if (!(definition_->attr.optionFlags & kHasSkin)) return;
  // Names are cut before they are compared and looked up, so two names that differ only after
  // their first 23 characters count as the same skin.
  const std::string name = Eval_Expr_Text(definition_->attr.skin).value.substr(0, kLongestSkinName);
  // The exchange stores the new name and compares the old one in a single step. An unchanged name
  // ends here unless `again` is set, which ApplySkinChange does because the colours behind the
  // same name may have changed.
  if (std::exchange(skinName_, name) == name && !again) return;
  // Without a section of that name the form follows the skin's own colours again.
  const auto schema = Get_Skin_Schema(name);
  setPalette(schema ? Palette_For(*schema) : QPalette());
}

// Does nothing before the window exists. Afterwards it renews the palette and both sets of colours
// first, then the parts that draw with them, and asks for a repaint at the end.
void Ventana::ApplySkinChange() {
  if (!hasWindow_) return;
  ApplySkinExpression(/*again=*/true);
  ResolveColours();
  ResolveListColours();
  UpdateShadow();
  if (statusBar_) statusBar_->ResolveColours();
  for (const auto& control : controls_) {
    if (control->IsAlive()) control->ApplyStyle();
  }
  update();
}

void Ventana::UpdateShadow() {
  if (IsAlive() && !IsAppBar() && !IsFrameless()) Call_If_Set(Form_Hooks().updateShadow, *this);
}

void Ventana::paintEvent(QPaintEvent* event) {
  // QPoint::isNull is true for (0, 0), so a trace is written just for repaints that begin at the
  // window's corner, not for small partial ones.
  if (event->rect().topLeft().isNull()) {
    Trace(LogDetailFlags::Windows, "PAINT title= {} name= {}", title_, definition_->name);
  }
  QPainter painter(this);
  // The order is the stacking order: background, then the controls' backgrounds, and last the
  // frameless border, which must not be covered by either.
  painter.fillRect(event->rect(), To_QColor(colours_.back));
  PaintContainerControls(painter, nullptr);
  if (IsFrameless()) PaintFrameless(painter);
}

// A null container stands for the form itself. Just the direct children of the parent are painted,
// in two passes: those that answer true to PaintFirst, then the others, which therefore end up on
// top where they overlap.
void Ventana::PaintContainerControls(QPainter& painter, const MessageTarget* container) {
  const MessageTarget* parent = container ? container : this;
  for (const bool first : {true, false}) {
    ForEachControl([&](CVentanaControl& control) {
      if (&control.GetParentWindow() != parent || control.PaintFirst() != first) return;
      control.PaintBackground(painter);
    });
  }
}

void Ventana::SetFramelessLook(const FramelessLook& look) {
  framelessLook_ = look;
  // Before creation the look is merely stored; the mask is cut once the form has been created.
  if (created_ && IsFrameless()) ShapeFrameless();
  update();
}

void Ventana::AddFramelessShadow() {
  if (framelessLook_.shadow) {
    sizingMode_ = SizingMode::Resizable;
    widthFollows_ = true;
    // Enlarges the form by the band that FramelessBody takes off again: a usable area of 200 by
    // 100 becomes 204 by 104, and the body remains 200 by 100. Every call with a shadow enlarges
    // it once more, so one call per form is the rule.
    ResizeUsableArea({UsableSize().width + kShadowDepth, UsableSize().height + kShadowDepth});
  }
  ShapeFrameless();
}

// With a shadow, the usable area less the shadow's band; the status bar stays below both.
QRect Ventana::FramelessBody() const {
  return framelessLook_.shadow ? Without_Shadow(To_QRect(GetUsableClientRect())) : rect();
}

void Ventana::ShapeFrameless() {
  QRegion shape;
  if (framelessLook_.shadow) {
    const QRect body = FramelessBody();
    // QRect::bottom() is the last row inside, hence the + 1. For a body of 200 by 100 at the
    // origin, bottom() is 99 and the bar starts at row 104, just below the shadow.
    const QRect bar(0, body.bottom() + 1 + kShadowDepth, width(), GetStatusBarHeight());
    // The body joined with its shifted copy leaves two notches open, at the top right and the
    // bottom left, so that the shadow seems to fall to one side.
    shape = QRegion(body) + body.translated(kShadowDepth, kShadowDepth) + bar;
  } else if (framelessLook_.cornerRadius > 0) {
    shape = Rounded(rect(), framelessLook_.cornerRadius).toFillPolygon().toPolygon();
  }
  // An empty region, from a look with neither shadow nor corners, removes the mask. The comparison
  // avoids setting the same mask again.
  if (shape != mask()) setMask(shape);
}

// The band that the shape leaves at the right and the foot, in the button-shadow colour: darkest,
// at half its brightness, against the body, and lighter by an equal step at each pixel outwards.
void Ventana::PaintShadow(QPainter& painter, const QRect& body) {
  const QColor base = To_QColor(System_Colour(SystemColour::ButtonShadow));
  for (int step = 0; step < kShadowDepth; ++step) {
    // Integer division gives 50, 62, 75 and 87 percent for the steps 0 to 3.
    const int percent = kDarkestShadow + (100 - kDarkestShadow) * step / kShadowDepth;
    const QColor colour = QColor::fromRgb(base.red() * percent / 100, base.green() * percent / 100,
                                          base.blue() * percent / 100);
    const int right = body.right() + 1 + step;
    const int bottom = body.bottom() + 1 + step;
    // Starts kShadowDepth down, where the notch of the mask ends. The row below starts equally far
    // in and stops at right - 1, because this column already holds the corner pixel.
    painter.fillRect(QRect(QPoint(right, kShadowDepth), QPoint(right, bottom)), colour);
    painter.fillRect(QRect(QPoint(kShadowDepth, bottom), QPoint(right - 1, bottom)), colour);
  }
}

void Ventana::PaintFrameless(QPainter& painter) {
  const Colour border = framelessLook_.border == kColourNone
                            ? System_Colour(SystemColour::ActiveBorder)
                            : framelessLook_.border;
  const QRect body = FramelessBody();
  if (framelessLook_.shadow) PaintShadow(painter, body);
  painter.setPen(To_QColor(border));
  painter.setBrush(Qt::NoBrush);
  // The outline is drawn one pixel narrower and lower so that its right and bottom edges stay
  // inside the body. With a shadow the mask has square corners, so the border has them too.
  painter.drawPath(Rounded(body.adjusted(0, 0, -1, -1),
                           framelessLook_.shadow ? 0 : framelessLook_.cornerRadius));
}

}  // namespace kiv
