/*
 * Draws one button in the grid's colours, with a picture chosen by the alternate switch and the
 * mouse, and passes clicks on to the GridOwner. The setters only store their value and ask for a
 * repaint; paintEvent reads the grid's style afresh each time.
 */
#include "kiv/grid/extra_button.h"

#include <QPainter>

#include "kiv/grid/vargrd.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {

CUGExtBtn::CUGExtBtn(C_VARGRD& grid, GridOwner& owner, GridButton kind)
    : QAbstractButton(&grid), grid_(grid), kind_(kind) {
  setFocusPolicy(Qt::NoFocus);
  // Makes Qt repaint when the mouse enters or leaves, which the hover image in paintEvent needs.
  setAttribute(Qt::WA_Hover);
  connect(this, &QAbstractButton::clicked, this, [this, &owner] {
    // The owner is held by reference, so it must exist for as long as clicks can arrive.
    if (grid_.IsAlive()) owner.OnExtraButton(kind_);
  });
}

void CUGExtBtn::SetImages(GridImages images) {
  images_ = std::move(images);
  update();
}

void CUGExtBtn::SetAlternate(bool alternate) {
  alternate_ = alternate;
  update();
}

void CUGExtBtn::paintEvent(QPaintEvent*) {
  const GridStyle& style = grid_.Style();
  QPainter painter(this);
  painter.fillRect(rect(), To_QColor(style.heading.back));
  // The shadow lies on the side that faces the scroll bar.
  const bool atTop = kind_ == GridButton::Columns;
  painter.fillRect(0, atTop ? 0 : height() - 1, width(), 1, To_QColor(style.buttonLight));
  painter.fillRect(0, atTop ? height() - 1 : 0, width(), 1, To_QColor(style.buttonShadow));

  const GridImage& image = images_.For(alternate_, underMouse());
  if (!image) return;
  const QSize size = image->deviceIndependentSize().toSize();
  const int shift = isDown() ? 1 : 0;
  painter.drawImage((width() - size.width()) / 2 + shift, (height() - size.height()) / 2 + shift,
                    *image);
}

}  // namespace kiv
