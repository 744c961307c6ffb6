// Lays out and paints the text of a picture edit, and finds positions in it. It never edits: every
// byte of the text is one position, exactly as in the model.
#pragma once

#include <QTextLayout>
#include <optional>

#include "kiv/controls/picture_edit/pic_edit.h"

namespace kiv {

class EditView {
 public:
  struct Format {
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wraps = false;
  };

  explicit EditView(Format format) : format_(std::move(format)) {}

  bool Wraps() const { return format_.wraps; }
  bool IsRightAligned() const { return format_.alignment == Qt::AlignRight; }
  void SetContent(const std::string& text, const QRect& area);
  void Reveal(int position);
  // Brings into view what matters most of a text that is too long: its start, or a number's end.
  void Rewind();

  void Paint(QPainter& painter, const QColor& colour, Selection selection) const;
  QRect CaretRect(int position, int width) const;
  int PositionAt(QPoint point) const;
  Selection WordAt(int position) const;
  // Where a navigation key of free entry takes the caret; none for any other key.
  std::optional<int> PositionAfter(EditKey key, bool control, int caret) const;

  int LineCount() const { return layout_.lineCount(); }
  int LinesPerPage() const;
  int TopLine() const { return topLine_; }
  void SetTopLine(int line);

 private:
  void LayOut();
  int LineHeight() const;
  int TextWidth() const;
  QPoint Origin() const;
  int PositionInLine(int line, qreal x) const;
  int OutsideLineBreak(int position, int towards) const;

  Format format_;
  std::string text_;
  QRect area_;
  QTextLayout layout_;
  int scrolledBy_ = 0;  // pixels, of a single line
  int topLine_ = 0;
};

}  // namespace kiv
