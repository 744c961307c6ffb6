#include "kiv/forms/status_bar.h"

#include <QPainter>
#include <cmath>

#include "kiv/forms/ventana.h"
#include "kiv/look/named_font.h"
#include "kiv/look/skin.h"
#include "kiv/toolkit/geometry.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

constexpr int kFrameElement = 10;
constexpr int kVerticalPadding = 3;
constexpr Colour kRgbMask = 0x00FFFFFF;
// Under a skin the bar covers the frame: one pixel at the sides and the foot, three border heights
// above.
constexpr int kSkinSideGrowth = 1;
constexpr int kSkinTopGrowth = 3;
// The text of a part that the bar draws is moved this far to the left.
constexpr int kOwnTextShift = 2;
constexpr int kTextMargin = 3;

}  // namespace

Our_CStatusBar::Our_CStatusBar(Ventana& owner) : QWidget(&owner), owner_(owner) {
  setFont(owner.GetFont().font);
  resize(owner.width(), fontMetrics().height() + 2 * kVerticalPadding);
  ResolveColours();
  LayoutParts();
}

int Our_CStatusBar::ClockWidth() const { return fontMetrics().horizontalAdvance(" 99:99:99 "); }

void Our_CStatusBar::LayoutParts() {
  const int clock = ClockWidth();
  const int end = width();
  if (isHidden() || owner_.IsAppBar()) {
    edges_ = {end - clock};
  } else {
    const int first = end - static_cast<int>(std::lround(1.5 * kBorderWidth)) - clock - kGap;
    edges_ = {first, end};
  }
  parts_.resize(edges_.size());
  update();
}

QRect Our_CStatusBar::PartRect(size_t part) const {
  if (part >= edges_.size()) return {};
  const QRect content = ContentRect();
  const int left = part == 0 ? content.left() : edges_[part - 1] + kGap;
  return QRect(QPoint(left, content.top()), QPoint(edges_[part] - 1, content.bottom()));
}

void Our_CStatusBar::SetPartText(size_t part, std::string_view text, bool ownerDrawn) {
  if (part >= parts_.size()) return;
  QString shown = To_QString(text);
  if (ownerDrawn) {
    ownText_ = shown.left(kOwnTextLength);
    shown = ownText_;
  }
  parts_[part] = {shown, ownerDrawn};
  update(PartRect(part).adjusted(-kOwnTextShift, 0, 0, 0));
}

QString Our_CStatusBar::PartText(size_t part) const {
  return part < parts_.size() ? parts_[part].text : QString();
}

bool Our_CStatusBar::IsOwnerDrawn(size_t part) const {
  return part < parts_.size() && parts_[part].ownerDrawn;
}

void Our_CStatusBar::SetMessage(std::string_view text) {
  if (ClockPart() != 0) SetPartText(0, text, false);
}

QString Our_CStatusBar::Message() const { return ClockPart() != 0 ? PartText(0) : QString(); }

size_t Our_CStatusBar::ClockPart() const { return isHidden() || owner_.IsAppBar() ? 0 : 1; }

void Our_CStatusBar::SetClockText(std::string_view text) {
  SetPartText(ClockPart(), text, Skin_Is_Loaded());
}

QRect Our_CStatusBar::ContentRect() const {
  const QRect inside = rect().adjusted(0, kFrameTop, 0, 0);
  if (!Skin_Is_Loaded()) return inside;
  // Grown over the frame, but, as any window's client area, never past the bar's own edges: the
  // parts stay inside the bar, and so inside the form.
  const QRect grown = inside.adjusted(-kSkinSideGrowth, -kSkinTopGrowth * kBorderSize,
                                      kSkinSideGrowth, kSkinSideGrowth);
  return grown.intersected(rect());
}

void Our_CStatusBar::ResolveColours() {
  Resolve_Style({}, {{SystemColour::Desktop, kFrameElement, ColourVariant::First, &frameColour_}});
  frameColour_ &= kRgbMask;
  update();
}

// Centred in the owner's colours; on an app bar, framed in the status frame colour.
void Our_CStatusBar::DrawOwnPart(QPainter& painter, QRect rect, const QString& text) const {
  rect.setTop(0);
  painter.fillRect(rect, To_QColor(owner_.BackColour()));
  painter.setPen(To_QColor(owner_.TextColour()));
  painter.drawText(rect.translated(-kOwnTextShift, 0), Qt::AlignCenter | Qt::TextSingleLine, text);
  if (!owner_.IsAppBar()) return;
  // Inset by one.
  const QRect inner = rect.adjusted(1, 1, -1, -1);
  const int top = inner.top() + 2;
  const int bottom = inner.bottom() - 1;
  const int left = inner.left() - 1;
  const int right = inner.right();
  painter.setPen(To_QColor(frameColour_));
  painter.drawLine(inner.left(), top, inner.right(), top);
  painter.drawLine(left, top, left, bottom);
  painter.drawLine(left, bottom, inner.right(), bottom);
  painter.drawLine(right, bottom, right, top);
}

void Our_CStatusBar::DrawPart(QPainter& painter, const QRect& rect, const QString& text,
                              bool last) const {
  painter.setPen(To_QColor(owner_.TextColour()));
  painter.drawText(rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  if (last) return;
  painter.setPen(palette().color(QPalette::Mid));
  // Clear of the bar's edges, also where a part covers the frame.
  const int separator = rect.right() + kGap / 2 + 1;
  painter.drawLine(separator, kVerticalPadding, separator, height() - kVerticalPadding);
}

void Our_CStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), To_QColor(owner_.BackColour()));
  for (size_t part = 0; part < parts_.size(); ++part) {
    const QRect area = PartRect(part);
    if (parts_[part].ownerDrawn) {
      DrawOwnPart(painter, area, parts_[part].text);
    } else {
      DrawPart(painter, area, parts_[part].text, part + 1 == parts_.size());
    }
  }
  // The bar's edge against the form, over the parts. A skin colours the bar but draws no frame
  // of its own, so it keeps this edge too; an app bar frames its clock instead.
  if (!owner_.IsAppBar()) {
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
  }
}

}  // namespace kiv
