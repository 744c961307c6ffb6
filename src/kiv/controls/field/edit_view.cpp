/*
 * Turns the text of an edit into laid-out lines and answers where a position, a point or a
 * navigation key leads in them. SetContent must come first, because painting, scrolling and
 * searching all work on the layout it builds. Wrapped text scrolls by whole lines through the top
 * line, and a single line scrolls by pixels. Origin combines either offset with the area, and
 * painting, the caret and the mouse all go through it, so they agree on where the text stands.
 */
#include "kiv/controls/field/edit_view.h"

#include <QPainter>

#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

// The caret must show after the last character too.
constexpr int kCaretRoom = 1;
constexpr QChar kZeroWidthSpace{0x200B};

// Each character is replaced by exactly one other, so positions in the layout equal those in the
// text. "a\r\nb" keeps four characters, with the carriage return made invisible.
QString Shown_Text(const std::string& text, bool wraps) {
  QString shown = To_QString(text);
  shown.replace(u'\r', kZeroWidthSpace);
  shown.replace(u'\n', wraps ? QChar::LineSeparator : QChar::Space);
  return shown;
}

}  // namespace

void EditView::SetContent(const std::string& text, const QRect& area) {
  if (text == text_ && area == area_ && LineCount() > 0) return;
  text_ = text;
  area_ = area;
  LayOut();
  SetTopLine(topLine_);
}

void EditView::LayOut() {
  // A single line is laid out at the left whatever its alignment, because Origin shifts it as a
  // whole.
  QTextOption option(Wraps() ? format_.alignment : Qt::AlignLeft);
  option.setWrapMode(Wraps() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  // Blanks at the end count in the width, so the caret moves on when one is typed there.
  if (!Wraps()) option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout_.setTextOption(option);
  layout_.setFont(format_.font);
  layout_.setText(Shown_Text(text_, Wraps()));
  layout_.beginLayout();
  for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
    line.setLineWidth(std::max(area_.width() - kCaretRoom, 1));
    line.setPosition({0, static_cast<qreal>(line.lineNumber() * LineHeight())});
  }
  layout_.endLayout();
}

// At least 1, since other methods divide by it.
int EditView::LineHeight() const { return std::max(QFontMetrics(format_.font).height(), 1); }

int EditView::LinesPerPage() const { return std::max(area_.height() / LineHeight(), 1); }

int EditView::TextWidth() const { return qCeil(layout_.lineAt(0).naturalTextWidth()) + kCaretRoom; }

// The last page stays full: with 10 lines and 4 to a page, the top line is at most 6.
void EditView::SetTopLine(int line) {
  topLine_ = std::clamp(line, 0, std::max(LineCount() - LinesPerPage(), 0));
}

// A single line that fits is placed by its alignment and ignores the scrolling. One that is too
// long moves left by the scrolled pixels, but not past its end: a text of 130 pixels in an area of
// 100 shifts by 30 at most. It is also centred vertically.
QPoint EditView::Origin() const {
  if (Wraps()) return {area_.left(), area_.top() - topLine_ * LineHeight()};
  const int spare = area_.width() - TextWidth();
  const int shift = spare < 0                               ? std::max(-scrolledBy_, spare)
                    : format_.alignment == Qt::AlignRight   ? spare
                    : format_.alignment == Qt::AlignHCenter ? spare / 2
                                                            : 0;
  return {area_.left() + shift, area_.top() + (area_.height() - LineHeight()) / 2};
}

void EditView::Reveal(int position) {
  const QTextLine line = layout_.lineForTextPosition(position);
  if (!line.isValid()) return;
  if (Wraps()) {
    const int number = line.lineNumber();
    return SetTopLine(std::clamp(topLine_, number - LinesPerPage() + 1, number));
  }
  const int x = qRound(line.cursorToX(position));
  // In an area of 100 pixels, a caret at 120 scrolls by 21, which leaves a pixel for the caret.
  // Going back to 10 then scrolls by 10, which puts the caret at the left edge.
  scrolledBy_ = std::min(std::max({scrolledBy_, x + kCaretRoom - area_.width(), 0}), x);
}

void EditView::Rewind() {
  topLine_ = 0;
  // The full width is more than can be scrolled; Origin limits it, which brings the end of the
  // text to the right edge.
  scrolledBy_ = IsRightAligned() ? TextWidth() : 0;
}

void EditView::Paint(QPainter& painter, const QColor& colour, Selection selection) const {
  QTextLayout::FormatRange selected{selection.Start(), selection.End() - selection.Start(), {}};
  selected.format.setForeground(To_QColor(System_Colour(SystemColour::HighlightText)));
  selected.format.setBackground(To_QColor(System_Colour(SystemColour::Highlight)));
  painter.save();
  painter.setClipRect(area_);
  painter.setPen(colour);
  layout_.draw(&painter, Origin(),
               QList<QTextLayout::FormatRange>(selection.IsEmpty() ? 0 : 1, selected));
  painter.restore();
}

QRect EditView::CaretRect(int position, int width) const {
  const QTextLine line = layout_.lineForTextPosition(position);
  if (!line.isValid()) return {};
  const QPoint at = Origin() + QPointF(line.cursorToX(position), line.y()).toPoint();
  // The caret is cut off at the area, but may stand out at the right by its width beyond the first
  // pixel. A caret 3 pixels wide behind a text that fills the area is thus still seen whole.
  return QRect(at, QSize(width, LineHeight())) & area_.adjusted(0, 0, width - kCaretRoom, 0);
}

// The caret never stands between the two bytes of a line break.
int EditView::OutsideLineBreak(int position, int towards) const {
  // In "a\r\nb" position 2 lies between the two bytes; it becomes 1 going back and 3 going
  // forward.
  const bool inside = position > 0 && text_.compare(position - 1, 2, "\r\n") == 0;
  return inside ? position + towards : position;
}

// A line beyond either end becomes the first or the last, so Up on the first line stays there.
int EditView::PositionInLine(int line, qreal x) const {
  return OutsideLineBreak(layout_.lineAt(std::clamp(line, 0, LineCount() - 1)).xToCursor(x), -1);
}

int EditView::PositionAt(QPoint point) const {
  const QPoint inText = point - Origin();
  return PositionInLine(qFloor(static_cast<qreal>(inText.y()) / LineHeight()), inText.x());
}

// In "uno dos" position 5 gives 4 to 7. On the blank, at 3, it gives the word before it, 0 to 3.
// When no gap is found to the left, npos plus 1 wraps to 0, the start of the text.
Selection EditView::WordAt(int position) const {
  constexpr std::string_view kGaps = " \r\n";
  const size_t start = position == 0 ? 0 : text_.find_last_of(kGaps, position - 1) + 1;
  const size_t end = std::min(text_.find_first_of(kGaps, position), text_.size());
  return {static_cast<int>(start), static_cast<int>(end)};
}

std::optional<int> EditView::PositionAfter(EditKey key, bool control, int caret) const {
  const QTextLine current = layout_.lineForTextPosition(caret);
  if (!current.isValid()) return std::nullopt;
  const int line = current.lineNumber();
  // Vertical moves take the column from the caret each time, so it is not remembered across a
  // shorter line.
  const qreal x = current.cursorToX(caret);
  const auto stride = control ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
  switch (key) {
    case EditKey::Left: return OutsideLineBreak(layout_.previousCursorPosition(caret, stride), -1);
    case EditKey::Right: return OutsideLineBreak(layout_.nextCursorPosition(caret, stride), 1);
    case EditKey::Up: return PositionInLine(line - 1, x);
    case EditKey::Down: return PositionInLine(line + 1, x);
    case EditKey::PageUp: return PositionInLine(line - LinesPerPage(), x);
    case EditKey::PageDown: return PositionInLine(line + LinesPerPage(), x);
    case EditKey::Home: return control ? 0 : current.textStart();
    case EditKey::End:
      // The last line ends where the text does. On other lines the end is looked up at the right
      // edge, and a position inside a line break moves in front of it.
      return control || line + 1 == LineCount() ? static_cast<int>(text_.size())
                                                : PositionInLine(line, area_.width());
    default: return std::nullopt;
  }
}

}  // namespace kiv
