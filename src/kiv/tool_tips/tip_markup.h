// The small tables that a custom tip can show (docs/effects-and-tips.md). A number or a colour of 0
// stands for the default.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kiv/toolkit/colour.h"

namespace kiv {

enum class TipAlignment { Left, Right, Centre };

// What the tip, a row and a cell can each say.
struct TipLook {
  Colour text = 0;
  Colour back = 0;
  int fontSize = 0;
  int rowHeight = 0;
  std::string face;
  std::string style;
};

struct TipCell {
  bool isLine = false;
  std::string value;
  int span = 1;
  TipAlignment alignment = TipAlignment::Left;
  TipLook look;
};

struct TipRow {
  enum class Kind { Cells, Line, Button };

  Kind kind = Kind::Cells;
  std::string value;
  TipLook look;
  int height = 0;  // the largest that it or a cell asks for
  std::vector<TipCell> cells;
};

struct TipMarkup {
  static constexpr int kUsualPadding = 10;

  TipLook look;
  int width = 0;
  int height = 0;
  int padding = kUsualPadding;
  std::vector<int> columns{0};  // their left edges, without the padding; at least one
  bool alignsRight = false;     // to the right edge of its tool
  std::vector<TipRow> rows;
};

inline bool Is_Tip_Markup(std::string_view text) { return text.starts_with('<'); }

// A text that is no XML is traced, and gives a tip without rows.
TipMarkup Parse_Tip_Markup(std::string_view text);

}  // namespace kiv
