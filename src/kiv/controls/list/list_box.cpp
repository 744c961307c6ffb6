/*
 * Shows a list of values in place or as a pop-up, with rows painted by hand on top of QListView.
 * SetValues comes first: it stores the values, drops the cached measurements and resets the row
 * model, and the sizes, texts and painting then read that state. Qt asks the delegate for each
 * visible row, which hands it back to PaintRow to lay out image and columns. A list without values
 * shows its header lines instead, or one blank row. Releasing the left button on a row reports it
 * through the callback.
 */
#include "kiv/controls/list/list_box.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <numeric>

#include "kiv/look/image_cache.h"
#include "kiv/look/skin.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/toolkit/screen.h"

namespace kiv {
namespace {

constexpr int kTextInset = 2;
constexpr int kColumnGap = 13;
constexpr int kRowPadding = 2;
constexpr int kOneLine = Qt::TextSingleLine | Qt::AlignVCenter;

CachedImage Picture_Of(const ListImage& image) { return Image_Cache_File(image.name, image.name); }

// Width and height are overridden separately, so a 16 by 16 image given only a width of 32 becomes
// 32 by 16.
Size Size_Of(const ListImage& image) {
  const Size own = Picture_Of(image)->Extent();
  return {image.width.value_or(own.width), image.height.value_or(own.height)};
}

}  // namespace

// The painter reads the entries itself, so the model only counts them.
class Our_CListBox::Rows : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  void Reset(int count) {
    beginResetModel();
    count_ = count;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }
  QVariant data(const QModelIndex&, int) const override { return {}; }

 private:
  int count_ = 1;
};

class Our_CListBox::RowPainter : public QAbstractItemDelegate {
 public:
  // The list is the parent because setItemDelegate does not take ownership.
  explicit RowPainter(Our_CListBox& list) : QAbstractItemDelegate(&list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    list_.PaintRow(*painter, option.rect, index.row(), index == list_.currentIndex());
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {1, list_.RowHeight()};
  }

 private:
  Our_CListBox& list_;
};

Our_CListBox::Our_CListBox(QWidget* parent, Place place, std::function<void(int row)> onChosen)
    : QListView(parent), onChosen_(std::move(onChosen)), rows_(new Rows(this)) {
  // A pop-up must not take activation or focus from the window behind it. Mouse tracking lets the
  // selection follow the pointer with no button held.
  if (place == Place::PopUp) {
    setWindowFlags(Qt::ToolTip | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
  }
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(ScrollPerItem);
  setModel(rows_);
  setItemDelegate(new RowPainter(*this));
}

void Our_CListBox::SetValues(ListValuesPtr values, std::vector<std::string> headerLines) {
  values_ = std::move(values);
  headerLines_ = std::move(headerLines);
  columnWidths_.clear();
  imageSize_.reset();
  // The largest width and height can come from different images: 16 by 32 and 24 by 16 reserve 24
  // by 32.
  for (const ListItem& entry : values_->Entries()) {
    if (!entry.image) continue;
    const Size size = Size_Of(*entry.image);
    const Size largest = imageSize_.value_or(Size{});
    imageSize_ = {std::max(size.width, largest.width), std::max(size.height, largest.height)};
  }
  // Last, because the reset makes the view lay out its rows from the fields set above.
  rows_->Reset(RowCount());
}

int Our_CListBox::RowCount() const {
  return values_->IsEmpty() ? std::max(static_cast<int>(headerLines_.size()), 1) : values_->Count();
}

std::string Our_CListBox::TextOfRow(int row) const {
  if (!values_->IsEmpty()) return values_->RowText(values_->AtRow(row));
  return headerLines_.empty() ? std::string() : headerLines_[row];
}

void Our_CListBox::SelectRow(std::optional<int> row) {
  setCurrentIndex(row ? rows_->index(*row) : QModelIndex());
}

// Where no row lies, indexAt gives row -1, which becomes 0.
int Our_CListBox::TopRow() const { return std::max(indexAt({0, 0}).row(), 0); }

void Our_CListBox::ScrollToTop(int row) { scrollTo(rows_->index(row), PositionAtTop); }

int Our_CListBox::RowHeight() const {
  const int image = imageSize_ ? imageSize_->height + 2 * kEdgeSize : 0;
  const int text = fontMetrics().height() + std::max(fontMetrics().leading(), 0);
  return std::max(text, image) + kRowPadding;
}

int Our_CListBox::ListHeightFor(int rows) const { return rows * RowHeight() + 2 * frameWidth(); }

const std::vector<int>& Our_CListBox::ColumnWidths() {
  if (!columnWidths_.empty()) return columnWidths_;
  const QFontMetrics metrics = fontMetrics();
  // Bytes times the widest character is an upper bound: 5 bytes at 12 pixels cannot exceed 60, so
  // a column already 80 wide skips the costly measuring.
  const auto measure = [&](size_t column, const std::string& text) {
    columnWidths_.resize(std::max(columnWidths_.size(), column + 1));
    int& widest = columnWidths_[column];
    // Most texts of a long list are too short to be worth measuring.
    if (static_cast<int>(text.size()) * metrics.maxWidth() <= widest) return;
    widest = std::max(widest, metrics.horizontalAdvance(To_QString(text)));
  };
  for (const ListItem& entry : values_->Entries()) {
    if (entry.columns.empty()) measure(0, values_->RowText(entry));
    for (size_t i = 0; i < entry.columns.size(); ++i) measure(i, entry.columns[i]);
  }
  if (values_->IsEmpty()) {
    for (int row = 0; row < RowCount(); ++row) measure(0, TextOfRow(row));
  }
  return columnWidths_;
}

int Our_CListBox::WantedWidth() {
  const std::vector<int>& widths = ColumnWidths();
  // At least one column has been measured, since a list without values measures its placeholder
  // rows, so the subtraction does not wrap. Widths of 40 and 60 have one gap and make 113.
  const int gaps = kColumnGap * static_cast<int>(widths.size() - 1);
  const int image = imageSize_ ? imageSize_->width + 2 * kEdgeSize : 0;
  return std::reduce(widths.begin(), widths.end()) + gaps + image + 2 * kEdgeSize + kScrollBarSize +
         2 * kTextInset;
}

void Our_CListBox::PopUp(const Rect& anchor, int width, int mostRows) {
  const Size size{width, ListHeightFor(std::min(RowCount(), mostRows))};
  setGeometry(To_QRect(Keep_On_Monitor(anchor, size, Nearest_Monitor(anchor).workArea)));
  show();
  if (currentIndex().isValid()) scrollTo(currentIndex());
}

void Our_CListBox::paintEvent(QPaintEvent* event) {
  // Below the last row.
  QPainter(viewport()).fillRect(event->rect(), To_QColor(System_Colour(SystemColour::Menu)));
  // The temporary painter above has ended by now; Qt allows only one active painter on a widget at
  // a time.
  QListView::paintEvent(event);
}

void Our_CListBox::PaintRow(QPainter& painter, const QRect& area, int row, bool selected) {
  // Selection comes first. rowBackground_ counts only while no skin is loaded, and an undefined
  // colour falls back to Window below.
  const Colour back = selected                              ? System_Colour(SystemColour::Highlight)
                      : Skin_Is_Loaded() || !rowBackground_ ? System_Colour(SystemColour::Menu)
                                                            : rowBackground_();
  const bool given = back != kColourUndefined && back != kColourNone;
  painter.fillRect(area, To_QColor(given ? back : System_Colour(SystemColour::Window)));
  painter.setPen(
      To_QColor(System_Colour(selected ? SystemColour::HighlightText : SystemColour::MenuText)));
  const ListItem* entry = values_->IsEmpty() ? nullptr : &values_->AtRow(row);
  QRect textArea = area.adjusted(kTextInset, 0, -kTextInset, 0);
  if (imageSize_) {
    const QRect imageArea(textArea.left() + kEdgeSize, area.top() + kEdgeSize, imageSize_->width,
                          area.height() - 2 * kEdgeSize);
    // The text makes way for the widest image even in rows that have none, so that the texts line
    // up.
    textArea.setLeft(imageArea.left() + imageArea.width() + 2 * kEdgeSize);
    if (entry->image) textArea = Paint_List_Image(painter, *entry->image, imageArea, textArea);
  }
  if (entry && !entry->columns.empty()) return PaintColumns(painter, textArea, entry->columns);
  painter.drawText(textArea, kOneLine | (rightAligned_ ? Qt::AlignRight : Qt::AlignLeft),
                   To_QString(TextOfRow(row)));
}

void Our_CListBox::PaintColumns(QPainter& painter, QRect area,
                                const std::vector<std::string>& columns) {
  for (size_t i = 0; i < columns.size(); ++i) {
    QRect cell = area;
    // The last column takes what is left. With the area at 2 and a first column of 40, the second
    // starts at 2 + 40 + 13 = 55.
    if (i + 1 < columns.size()) cell.setWidth(ColumnWidths()[i]);
    painter.drawText(cell, kOneLine | (rightAligned_ ? Qt::AlignRight : Qt::AlignLeft),
                     To_QString(columns[i]));
    area.setLeft(area.left() + cell.width() + kColumnGap);
  }
}

// A press selects as a move does, so the row is marked before the release chooses it.
void Our_CListBox::mousePressEvent(QMouseEvent* event) { mouseMoveEvent(event); }

void Our_CListBox::mouseMoveEvent(QMouseEvent* event) {
  const QModelIndex under = indexAt(event->position().toPoint());
  if (under.isValid() && !values_->IsEmpty()) setCurrentIndex(under);
}

void Our_CListBox::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex under = indexAt(event->position().toPoint());
  // The row under the pointer at release counts, not the one pressed, and in a list without values
  // it can be a placeholder.
  if (event->button() == Qt::LeftButton && under.isValid()) onChosen_(under.row());
}

QRect Paint_List_Image(QPainter& painter, const ListImage& image, const QRect& area,
                       QRect textArea) {
  const Size size = Size_Of(image);
  const int spare = area.width() - size.width;
  // An image of 16 in an area of 32 leaves 16 spare: Right shifts it by 16, the centre by 8.
  const int shift = image.alignment == ListImage::Alignment::Left    ? 0
                    : image.alignment == ListImage::Alignment::Right ? spare
                                                                     : spare / 2;
  const Point at{area.left() + shift, area.top() + (area.height() - size.height) / 2};
  if (const CachedImage picture = Picture_Of(image); picture->HasImage()) {
    picture->DrawAt(painter, at, image.fill ? ColourKey::None : ColourKey::LightGrey, size);
  }
  // PaintRow centres the text vertically, so an offset of 4 lowers the top edge by 4 and the text
  // by 2; -4 raises the text by 2.
  return textArea.adjusted(0, std::max(image.textOffset, 0), 0, std::min(image.textOffset, 0));
}

Rect Keep_On_Monitor(const Rect& anchor, Size size, const Rect& workArea) {
  // Goes below the anchor if it fits, else above: with the anchor from 900 to 920, a height of 200
  // and a work area ending at 1080, 1120 is too low and the top becomes 700.
  const bool fitsBelow = anchor.bottom + size.height <= workArea.bottom;
  const int left = std::min(anchor.left, workArea.right - size.width);
  const int top = fitsBelow ? anchor.bottom : anchor.top - size.height;
  // Left and top are clamped last, so a list larger than the work area keeps its upper left corner
  // visible.
  return Rect::At({std::max(left, workArea.left), std::max(top, workArea.top)}, size);
}

}  // namespace kiv
