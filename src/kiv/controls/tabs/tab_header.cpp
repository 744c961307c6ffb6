/*
 * Measures the tabs, lays them out in rows, finds the tab under a point and paints the tabs with
 * the page's frame. Arrange has to run before the rest is of use, since it fills in each tab's
 * area and the two numbers behind Height. TabAt and Paint only read those areas.
 */
#include "kiv/controls/tabs/tab_header.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace kiv {
namespace {

constexpr int kImageGap = 4;

int Image_Room(const HeaderTab& tab) {
  return tab.image.isNull() ? 0 : tab.image.width() + kImageGap;
}

}  // namespace

QSize TabHeader::ContentSize(const HeaderTab& tab, const QWidget& window) const {
  const QSize text = window.fontMetrics().size(Qt::TextShowMnemonic, tab.label);
  return {Image_Room(tab) + text.width(), std::max(text.height(), tab.image.height())};
}

void TabHeader::Arrange(const QWidget& window) {
  QSize largest;
  for (HeaderTab& tab : tabs_) {
    tab.area.setSize(ContentSize(tab, window) + 2 * style_.padding);
    largest = largest.expandedTo(tab.area.size());
  }
  largest = style_.tabSize.value_or(largest);
  // Without tabs the size is still Qt's invalid -1 by -1, hence the floor of 0.
  rowHeight_ = std::max(largest.height(), 0);

  std::vector<int> rowWidths{0};
  for (HeaderTab& tab : tabs_) {
    const int width = style_.fixedWidth ? largest.width() : tab.area.width();
    // The first call may open as many rows as it needs; later ones stay within that count, and the
    // last row takes what is left over.
    const bool mayWrap = style_.multiLine && (rows_ == 0 || std::ssize(rowWidths) < rows_);
    // The test for a used row keeps a tab wider than the window from leaving an empty row above
    // it. In a window of 200, tabs of 90 end at 90 and 180, and the third opens a new row.
    if (mayWrap && rowWidths.back() > 0 && rowWidths.back() + width > window.width())
      rowWidths.push_back(0);
    tab.area = {rowWidths.back(), static_cast<int>(rowWidths.size() - 1) * rowHeight_, width,
                rowHeight_};
    rowWidths.back() += width;
  }
  if (rows_ == 0) rows_ = static_cast<int>(rowWidths.size());

  // A row that is too long is squeezed, so that every page stays within reach.
  for (HeaderTab& tab : tabs_) {
    const int rowWidth = rowWidths[rowHeight_ == 0 ? 0 : tab.area.top() / rowHeight_];
    if (rowWidth <= window.width()) continue;
    // The edge after the tab is scaled, not its last pixel, so neighbours still meet: in a row of
    // 400 squeezed into 300, a tab from 100 to 199 becomes 75 to 149.
    const int right = (tab.area.right() + 1) * window.width() / rowWidth;
    tab.area.setLeft(tab.area.left() * window.width() / rowWidth);
    tab.area.setRight(right - 1);
  }
}

std::optional<size_t> TabHeader::TabAt(QPoint point) const {
  for (size_t tab = 0; tab < tabs_.size(); ++tab) {
    if (tabs_[tab].area.contains(point)) return tab;
  }
  return std::nullopt;
}

void TabHeader::Paint(QPainter& painter, const QWidget& window, const QPalette& palette,
                      size_t current, bool focused) const {
  const QColor face = palette.color(QPalette::Window);
  const QColor line = face.darker(140);
  // The frame's top line lies on the header's last line of pixels, where the current tab can paint
  // over it.
  const QRect page = window.rect().adjusted(0, Height() - 1, -1, -1);
  painter.setPen(style_.buttons ? face : line);
  painter.setBrush(face);
  painter.drawRect(page);

  for (size_t index = 0; index < tabs_.size(); ++index) {
    const HeaderTab& tab = tabs_[index];
    const bool selected = index == current;
    if (style_.buttons) {
      QStyleOptionButton button;
      button.initFrom(&window);
      button.rect = tab.area.adjusted(0, 0, -2, -2);
      button.state =
          QStyle::State_Enabled | (selected ? QStyle::State_Sunken : QStyle::State_Raised);
      window.style()->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, &window);
    } else {
      // The current tab stands a little higher, and opens into its page.
      const QRect shape = tab.area.adjusted(0, selected ? 0 : 2,
                                            tab.area.right() + 1 < window.width() ? 0 : -1, -1);
      painter.setPen(line);
      painter.setBrush(selected ? face : face.darker(108));
      painter.drawRect(shape);
      if (selected) {
        // Qt draws a rectangle's outline one pixel past its bottom, so in a single row 23 high
        // this wipes the line at 22 between the tab and its page.
        painter.fillRect(shape.left() + 1, shape.bottom() + 1, shape.width() - 1, 1, face);
        painter.fillRect(shape.left(), shape.top(), shape.width() + 1, 2, palette.highlight());
      }
    }
    painter.setPen(palette.color(QPalette::WindowText));
    PaintContent(painter, tab, window, selected && focused);
  }
}

void TabHeader::PaintContent(QPainter& painter, const HeaderTab& tab, const QWidget& window,
                             bool focused) const {
  const QRect room = tab.area.adjusted(kImageGap, 1, -kImageGap, 0);
  // Content wider than the room starts at the room's left edge, not to the left of it.
  const int centred =
      room.left() + std::max(room.width() - ContentSize(tab, window).width(), 0) / 2;
  // imageLeft moves the image alone, while labelLeft takes both to the left.
  const int imageLeft = style_.imageLeft || style_.labelLeft ? room.left() : centred;
  painter.drawImage(imageLeft, room.top() + (room.height() - tab.image.height()) / 2, tab.image);

  QRect text = room;
  text.setLeft((style_.labelLeft ? room.left() : centred) + Image_Room(tab));
  QRect drawn;
  painter.drawText(text, Qt::AlignVCenter | Qt::TextShowMnemonic,
                   window.fontMetrics().elidedText(tab.label, Qt::ElideRight, text.width() + 1,
                                                   Qt::TextShowMnemonic),
                   &drawn);
  if (!focused) return;
  painter.setPen(QPen(painter.pen().color(), 1, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(drawn.adjusted(-2, -1, 1, 0));
}

}  // namespace kiv
