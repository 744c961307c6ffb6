/*
 * Measures text in a font and breaks captions to a width. Style_Text_Extent finds the style's font
 * and, given a width, has Measure_Caption break the text before Qt wraps it and gives the height.
 * Without a width it answers the text's width instead.
 */
#include "kiv/look/text_measure.h"

#include <QFontMetrics>
#include <limits>

#include "kiv/look/named_font.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {

int Text_Width(const QFont& font, std::string_view text) {
  return QFontMetrics(font).horizontalAdvance(To_QString(text));
}

bool Measure_Caption(const QFont& font, int width, std::string& text) {
  const std::string_view whole = text;
  std::string broken;
  size_t start = 0;
  auto endLineBefore = [&](size_t next) {
    broken += whole.substr(start, next - start);
    start = next;
  };

  for (size_t i = 0; i + 1 < whole.size(); ++i) {
    const std::string_view line = whole.substr(start, i + 1 - start);
    if (whole[i] == '\r' || whole[i] == '\n') {
      endLineBefore(i + 1);
    } else if (Text_Width(font, line) > width) {
      const size_t last = line.find_last_of(" \\/");
      if (last == std::string_view::npos || last == 0) continue;
      // A space adds nothing, as word wrap can break there. A slash opens the next line: at 10
      // units a letter and width 50, "ab/cdef" becomes "ab", a newline and "/cdef".
      if (line[last] == ' ') {
        endLineBefore(start + last + 1);
      } else {
        endLineBefore(start + last);
        broken += '\n';
      }
    }
  }
  endLineBefore(whole.size());

  // Only inserted newlines change the length, so an equal length means unchanged text.
  if (broken.size() == text.size()) return false;
  text = std::move(broken);
  return true;
}

int Style_Text_Extent(std::string_view text, std::string_view style, std::string_view group,
                      int width) {
  const QFont& font = Get_Style_Font(group, style)->font;
  if (width <= 0) return Text_Width(font, text);

  std::string caption(text);
  Measure_Caption(font, width, caption);
  const QFontMetrics metrics(font);
  const QRect needed = metrics.boundingRect(0, 0, width, std::numeric_limits<int16_t>::max(),
                                            Qt::TextWordWrap, To_QString(caption));
  if (needed.width() <= width) return needed.height();

  // A last word that is too wide by itself is given the lines that it would fill.
  const int lastWord = Text_Width(font, std::string_view(caption).substr(caption.rfind(' ') + 1));
  // A last word of 250 in a width of 100 adds 250 / 100 = 2 line heights. Without a space, npos +
  // 1 wraps to 0 and the whole caption is the last word.
  return needed.height() + (lastWord > width ? lastWord / width * metrics.height() : 0);
}

}  // namespace kiv
