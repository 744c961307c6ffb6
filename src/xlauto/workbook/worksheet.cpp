/*
 * Records what is done to one sheet in its SheetContent, which SheetWriter later turns into a
 * file. Values, formulas and settings on cells go through ForEachCell, which makes the entries
 * that are missing. Settings on whole rows, columns or the sheet are kept once at that level, and
 * StyleAt lays the levels over each other. Checks come before the first change to a cell, so a
 * refused call leaves the cells as they were.
 */
#include "xlauto/workbook/worksheet.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/file.h"
#include "xlauto/workbook/cell_typing.h"
#include "xlauto/workbook/xlsx_file.h"

namespace kiv::xlauto {
namespace {

constexpr int kWidestColumn = 255;
constexpr int kMostPoints = 409;
// Each cell of a range takes memory, and one record can name a thousand million.
constexpr int64_t kLargestRange = 4'000'000;

void Require_Within(int value, int lowest, int highest, std::string_view what) {
  if (value < lowest || value > highest) {
    throw AutomationError{fmt::format("The {} cannot be {}", what, value)};
  }
}

// Multiplies in 64 bits, since a whole sheet of 1,048,576 by 16,384 cells is 17,179,869,184 and
// overflows an int. Three full columns, 3,145,728 cells, pass; four, 4,194,304, are refused.
void Require_Modest(const SheetArea& area) {
  const int64_t rows = area.last.row - area.first.row + 1;
  if (rows * (area.last.column - area.first.column + 1) > kLargestRange) {
    throw AutomationError{"The range is too large"};
  }
}

// Both ends belong to an area, so one shared cell is enough, while rows 1-2 and rows 3-4 do not
// overlap.
bool Overlap(const SheetArea& one, const SheetArea& other) {
  return one.first.row <= other.last.row && other.first.row <= one.last.row &&
         one.first.column <= other.last.column && other.first.column <= one.last.column;
}

// The smallest rectangle around both can take in cells of neither: A1:B2 with B2:C3 gives A1:C3,
// and so C1 and A3 too.
SheetArea Enclosing(const SheetArea& one, const SheetArea& other) {
  return {
      {std::min(one.first.row, other.first.row), std::min(one.first.column, other.first.column)},
      {std::max(one.last.row, other.last.row), std::max(one.last.column, other.last.column)}};
}

// Cells mostly arrive in order, which makes the end the right hint.
template <typename Value>
Value& Entry(std::map<int, Value>& map, int key) {
  // An entry that exists is returned unchanged, and a wrong hint costs only time.
  return map.try_emplace(map.end(), key)->second;
}

}  // namespace

template <typename Change>
void Worksheet::ForEachCell(const SheetArea& area, const Change& change) {
  Require_Modest(area);
  for (int row = area.first.row; row <= area.last.row; ++row) {
    auto& cells = Entry(content_.rows, row).cells;
    for (int column = area.first.column; column <= area.last.column; ++column) {
      change(Entry(cells, column));
    }
  }
}

Range Worksheet::RangeAt(std::string_view address) {
  const std::optional<SheetArea> area = Parse_Address(address);
  if (!area || area->last.row > kSheetRows || area->last.column > kSheetColumns) {
    throw AutomationError{fmt::format("<{}> is not an address", address)};
  }
  return {*area};
}

void Worksheet::SetValue(const Range& range, std::string_view text) {
  ForEachCell(range.area, [&](SheetContent::Cell& cell) {
    cell.text = text;
    cell.isFormula = false;
  });
}

void Worksheet::SetFormula(const Range& range, std::string_view formula) {
  if (!Is_Well_Formed_Formula(formula)) {
    throw AutomationError{fmt::format("<{}> is not a formula", formula)};
  }
  ForEachCell(range.area, [&](SheetContent::Cell& cell) {
    cell.text = formula;
    cell.isFormula = true;
  });
}

void Worksheet::Set(const Range& range, Property property, int32_t value) {
  if (property == Property::FontSize) Require_Within(value, 1, kMostPoints, "font size");
  // One call gives everything it touches the same moment and the next call a higher one, so the
  // order of calls stays known across cells, rows, columns and sheet.
  const Setting setting{property, value, ++moment_};
  const auto [first, last] = range.area;
  switch (range.extent) {
    case Range::Extent::Cells:
      ForEachCell(range.area,
                  [&](SheetContent::Cell& cell) { Put_Setting(cell.settings, setting); });
      break;
    case Range::Extent::Rows:
      for (int row = first.row; row <= last.row; ++row) {
        Put_Setting(content_.rows[row].settings, setting);
      }
      break;
    case Range::Extent::Columns:
      for (int column = first.column; column <= last.column; ++column) {
        Put_Setting(content_.columns[column].settings, setting);
      }
      break;
    case Range::Extent::Sheet: Put_Setting(content_.settings, setting); break;
  }
}

void Worksheet::Set(const Range& range, Property property, std::string_view text) {
  auto known = textNumbers_.find(text);
  if (known == textNumbers_.end()) {
    // The size before the text is appended is its index: the first text gets 0, the second 1, and
    // a repeated one its old number.
    known = textNumbers_.emplace(text, std::ssize(content_.texts)).first;
    content_.texts.emplace_back(text);
  }
  Set(range, property, known->second);
}

// Looks up with find, so asking about an untouched cell adds no entry; it still gets the style of
// its sheet, column and row.
Style Worksheet::StyleAt(SheetCell cell) const {
  Style style = Style().With(content_.settings);
  if (const auto column = content_.columns.find(cell.column); column != content_.columns.end()) {
    style = style.With(column->second.settings);
  }
  const auto row = content_.rows.find(cell.row);
  if (row == content_.rows.end()) return style;
  style = style.With(row->second.settings);
  const auto own = row->second.cells.find(cell.column);
  return own == row->second.cells.end() ? style : style.With(own->second.settings);
}

void Worksheet::SetColumnWidth(const Range& range, int characters) {
  Require_Within(characters, 0, kWidestColumn, "column width");
  for (int column = range.area.first.column; column <= range.area.last.column; ++column) {
    content_.columns[column].width = characters;
  }
}

void Worksheet::SetRowHeight(const Range& range, int points) {
  Require_Within(points, 0, kMostPoints, "row height");
  for (int row = range.area.first.row; row <= range.area.last.row; ++row) {
    content_.rows[row].height = points;
  }
}

void Worksheet::Merge(const Range& range) {
  SheetArea merged = range.area;
  if (merged.first == merged.last) return;
  Require_Modest(merged);
  // Grows `merged` while erase_if runs, so an area passed over early can overlap later. With A2:A3
  // and B1:C2 stored, adding A1:B1 skips the first and absorbs the second, giving A1:C2; the next
  // pass absorbs A2:A3, giving A1:C3.
  const auto absorb = [&](const SheetArea& earlier) {
    if (!Overlap(earlier, merged)) return false;
    merged = Enclosing(earlier, merged);
    return true;
  };
  // Having grown, it may touch further ones.
  while (std::erase_if(content_.merges, absorb) > 0) continue;
  content_.merges.push_back(merged);
}

void Worksheet::AddPicture(std::string_view programPath, const Range& range) {
  std::optional<std::string> bytes = Read_Whole_File(Native_Path(programPath));
  // Tested here so that a picture the file cannot hold fails at this call and not when the
  // workbook is saved.
  if (!bytes || !Is_Storable_Picture(*bytes)) {
    throw AutomationError{fmt::format("The picture <{}> cannot be read", programPath)};
  }
  content_.pictures.push_back({range.area.first, std::move(*bytes)});
}

}  // namespace kiv::xlauto
