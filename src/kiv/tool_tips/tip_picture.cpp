#include "kiv/tool_tips/tip_picture.h"

#include <QGuiApplication>
#include <QPainter>

#include "kiv/dialogs/dialog_colours.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr Colour kPaleYellow = Rgb(255, 255, 225);
constexpr int kUsualFontHeight = 15;
constexpr int kWidestText = 450;
constexpr int kUsualSpan = 200;
constexpr int kLowestTip = 6;
constexpr int kHighestTip = 4000;
constexpr Size kPlainMargins{13, 9};
constexpr int kButtonMargins = 10;
constexpr double kButtonRadius = 1.5;

template <typename T>
T Or(const T& given, const T& otherwise) {
  return given != T{} ? given : otherwise;
}

Size Wrapped_Size(const QFont& font, int width, int flags, const QString& text) {
  const QRect room(0, 0, std::max(width, 1), 1);
  return From_QSize(QFontMetrics(font).boundingRect(room, flags | Qt::TextWordWrap, text).size());
}

TipPicture Blank_Picture(Size size, Colour back) {
  size = {std::clamp(size.width, 1, kHighestTip), std::clamp(size.height, kLowestTip, kHighestTip)};
  const qreal density = qApp->devicePixelRatio();
  QImage image(To_QSize(size) * density, QImage::Format_RGB32);
  image.setDevicePixelRatio(density);
  image.fill(To_QColor(back));
  return {.image = image, .size = size};
}

TipPicture Render_Plain(const QString& text) {
  constexpr int kFlags = Qt::TextShowMnemonic | Qt::TextWordWrap;
  const QFont font = Make_Font(Tip_Font({}, {}));
  const Size extent = Wrapped_Size(font, kWidestText, kFlags, text);
  TipPicture picture = Blank_Picture(
      {extent.width + kPlainMargins.width, extent.height + kPlainMargins.height}, kPaleYellow);
  QPainter painter(&picture.image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(kPlainMargins.width / 2, kPlainMargins.height / 2,
                         std::max(extent.width, kWidestText), extent.height),
                   kFlags, text);
  painter.end();
  return picture;
}

class MarkupPainter {
 public:
  explicit MarkupPainter(TipMarkup markup) : markup_(std::move(markup)) {
    const QFontMetrics metrics(Make_Font(Default_Logical_Font()));
    usualRowHeight_ = Or(markup_.look.rowHeight, metrics.lineSpacing() + 2 * kEdgeSize);
    width_ = Or(markup_.width, 2 * markup_.padding + ColumnSpan());
    for (const int column : markup_.columns) edges_.push_back(column + markup_.padding);
    edges_.push_back(width_ - markup_.padding);
  }

  TipPicture Render() {
    TipPicture picture =
        Blank_Picture({width_, Or(markup_.height, Height())}, Or(markup_.look.back, kPaleYellow));
    picture.alignsRight = markup_.alignsRight;
    painter_.begin(&picture.image);
    int top = markup_.padding;
    for (const TipRow& row : markup_.rows) {
      if (top >= picture.size.height) break;
      switch (row.kind) {
        case TipRow::Kind::Line: DrawLine(row.look, edges_.front(), edges_.back(), top); break;
        case TipRow::Kind::Button: picture.closeButton = DrawButton(row, top); break;
        case TipRow::Kind::Cells: DrawCells(row, top); break;
      }
      top += Or(row.height, usualRowHeight_);
    }
    painter_.end();
    return picture;
  }

 private:
  // The last column is taken to be as wide as the others are on average.
  int ColumnSpan() const {
    const std::vector<int>& columns = markup_.columns;
    if (columns.size() < 2 || columns.back() <= columns.front()) return columns.back() + kUsualSpan;
    return columns.back() +
           (columns.back() - columns.front()) / static_cast<int>(columns.size() - 1);
  }

  int Height() const {
    int height = 2 * markup_.padding;
    for (const TipRow& row : markup_.rows) {
      height = std::min(height + Or(row.height, usualRowHeight_), kHighestTip);
    }
    return height;
  }

  int HeightOf(const TipLook& look) const { return Or(look.rowHeight, usualRowHeight_); }

  void UseFont(const TipLook& look) {
    const bool hasOwn = look.fontSize != 0 || !look.face.empty() || !look.style.empty();
    painter_.setFont(Make_Font(Tip_Font(hasOwn ? look : markup_.look, markup_.look)));
  }

  void DrawLine(const TipLook& look, int left, int right, int top) {
    const Colour colour = Or(look.text, System_Colour(SystemColour::DarkShadow));
    painter_.fillRect(left, top + HeightOf(look) / 2, right - left, 1, To_QColor(colour));
  }

  void DrawCells(const TipRow& row, int top) {
    const size_t lastEdge = edges_.size() - 1;
    size_t column = 0;
    for (const TipCell& cell : row.cells) {
      if (column == lastEdge) break;
      const int left = edges_[column];
      column = std::min(column + cell.span, lastEdge);
      if (cell.isLine) {
        DrawLine(cell.look, left + markup_.padding, edges_[column], top);
      } else {
        DrawText(cell, left, edges_[column], top);
      }
    }
  }

  void DrawText(const TipCell& cell, int left, int right, int top) {
    UseFont(cell.look);
    const QString text = To_QString(cell.value);
    const int width = painter_.fontMetrics().horizontalAdvance(text);
    int start = left;
    if (cell.alignment == TipAlignment::Right) start = right - width;
    if (cell.alignment == TipAlignment::Centre) start = (left + right - width) / 2;
    painter_.setPen(To_QColor(Or(cell.look.text, markup_.look.text)));
    painter_.drawText(start, top + painter_.fontMetrics().ascent(), text);
  }

  Rect DrawButton(const TipRow& row, int top) {
    UseFont(row.look);
    const QString caption = To_QString(row.value);
    Size size = Wrapped_Size(painter_.font(), width_ - 2 * markup_.padding, 0, caption);
    size.width += kButtonMargins;
    const Rect button = Rect::At({edges_.back() - markup_.padding - size.width,
                                  top + (HeightOf(row.look) - size.height) / 2},
                                 size);

    const ColourPair usual = Dialog_Button_Colours().plain;
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(To_QColor(Or(row.look.back, usual.back)));
    painter_.drawRoundedRect(To_QRect(button), kButtonRadius, kButtonRadius);
    painter_.setPen(To_QColor(Or(row.look.text, usual.text)));
    painter_.drawText(To_QRect(button), Qt::AlignHCenter | Qt::TextWordWrap, caption);
    return button;
  }

  TipMarkup markup_;
  int width_;
  int usualRowHeight_;
  std::vector<int> edges_;  // of each column, and then the right edge of the last
  QPainter painter_;
};

}  // namespace

LogicalFont Tip_Font(const TipLook& own, const TipLook& ofTip) {
  auto initial = [](std::string_view word) { return To_Upper_Ascii(First_Non_Blank(word)); };
  const std::string_view style = own.style;
  const size_t comma = style.find(',');
  const bool hasTwoParts = comma != std::string_view::npos;
  const char first = initial(style);
  const char second = hasTwoParts ? initial(style.substr(comma + 1)) : first;
  const bool bold = first == 'B' || second == 'B';
  return {.height = Or(own.fontSize, Or(ofTip.fontSize, kUsualFontHeight)),
          .weight = bold ? LogicalFont::kBoldWeight : LogicalFont::kNormalWeight,
          .italic = hasTwoParts ? first != 'B' || second != 'B' : first == 'I',
          .face = Or(own.face, Or(ofTip.face, std::string("Arial")))};
}

TipPicture Render_Tip(std::string_view text) {
  return Is_Tip_Markup(text) ? MarkupPainter(Parse_Tip_Markup(text)).Render()
                             : Render_Plain(To_QString(text));
}

}  // namespace kiv
