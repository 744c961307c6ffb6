/*
 * Puts values, formulas and formats into the cells of the current sheet through the suite's UNO
 * interfaces. Calls to the suite run inside Attempt, whose answer becomes the record's status.
 * PutValue and the format methods share formulaValues_, which holds, by row and column counted
 * from 1, the source text of formulas that arrived as values. When a later number format turns
 * such cells into text cells, that text replaces the formula. Everything else that changes a
 * cell's content must therefore drop its entry.
 */
#include <climits>
#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontUnderline.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/CellVertJustify2.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XMergeable.hpp>

#include "qzcalc/calc_texts.h"
#include "qzcalc/woocalc.h"
#include "rz/export_queue/format/cell_address.h"

namespace kiv::qzcalc {
namespace {

using css::beans::XPropertySet;
using css::table::XCellRange;
using Target = Reference<XPropertySet>;

// In hundredths of a millimetre.
constexpr int32_t kWidthUnit = 250;
constexpr int32_t kHeightUnit = 50;

// The Any takes its UNO type from Value, so the argument must have the property's own type. This
// is why the font size is cast to float.
template <typename Value>
void Set(const Target& target, std::string_view property, const Value& value) {
  target->setPropertyValue(Suite_Text(property), Any(value));
}

int32_t Length(int32_t count, int32_t unit) {
  // A negative count becomes 0, and a huge one is cut so that the product still fits: with a unit
  // of 250 the highest count is 8589934.
  return std::clamp(count, 0, INT32_MAX / unit) * unit;
}

// The suite has red in the third byte.
int32_t Suite_Colour(int32_t colour) {
  // Swapping the bytes and dropping the lowest turns 0x00BBGGRR into 0x00RRGGBB: pure red,
  // 0x000000FF, becomes 0x00FF0000. The original top byte is lost in the shift.
  return static_cast<int32_t>(__builtin_bswap32(colour) >> 8);
}

// Text and background are independent: kUnchanged in one leaves that colour of the cells alone.
void Set_Colours(const Target& target, XlColours colours) {
  if (colours.text != XlColours::kUnchanged) Set(target, "CharColor", Suite_Colour(colours.text));
  if (colours.background != XlColours::kUnchanged) {
    Set(target, "CellBackColor", Suite_Colour(colours.background));
  }
}

template <typename Lines>
std::vector<Target> Each_Of(const Lines& lines) {
  std::vector<Target> targets;
  for (int32_t index = 0, count = lines->getCount(); index < count; ++index) {
    targets.push_back(As<XPropertySet>(lines->getByIndex(index)));
  }
  return targets;
}

std::vector<Target> Columns_Of(const Reference<XCellRange>& range) {
  return Each_Of(As<css::table::XColumnRowRange>(range)->getColumns());
}

std::vector<Target> Rows_Of(const Reference<XCellRange>& range) {
  return Each_Of(As<css::table::XColumnRowRange>(range)->getRows());
}

}  // namespace

// UNO calls can throw, so callers use this inside Attempt.
Reference<XCellRange> WOOCALC::RangeAt(std::string_view address) const {
  return sheet_->getCellRangeByName(Suite_Text(address));
}

// Of a larger range, just the top left cell gets the value. Classify_Value decides whether it is
// stored as number, formula or text.
Status WOOCALC::PutValue(std::string_view address, std::string_view text) {
  return Attempt([&] {
    const auto cell = RangeAt(address)->getCellByPosition(0, 0);
    const auto isFormattedAsText = [&] {
      return formatKeys_->IsText(
          As<XPropertySet>(cell)->getPropertyValue("NumberFormat").get<sal_Int32>());
    };
    const CellValue value = Classify_Value(text);
    const auto at = Parse_Address(address);
    // Whatever the cell held before is being replaced. The entry must go first also because
    // emplace would not overwrite an old one.
    if (at) formulaValues_.erase({at->first.row, at->first.column});
    if (value.kind == VALUE_NUMBER || value.kind == VALUE_GROUPED_NUMBER) {
      cell->setValue(value.number);
    } else if (value.kind == VALUE_FORMULA && !isFormattedAsText()) {
      // The formula is set before its text is remembered, so a formula that the suite refuses with
      // an exception leaves no entry behind.
      cell->setFormula(Suite_Text(Suite_Formula(value.text)));
      if (at) formulaValues_.emplace(std::pair{at->first.row, at->first.column}, value.text);
    } else {
      // Also takes formulas meant for cells that already have a text format. setString stores the
      // characters as they are and calculates nothing.
      As<css::text::XTextRange>(cell)->setString(Suite_Text(value.text));
    }
    if (value.kind == VALUE_GROUPED_NUMBER) {
      Set(As<XPropertySet>(cell), "NumberFormat", formatKeys_->GroupedKey());
    }
  });
}

// The old entry is dropped and no new one is made, so a formula put in this way stays a formula
// even if its cell later gets a text format.
Status WOOCALC::PutFormula(std::string_view address, std::string_view formula) {
  if (const auto at = Parse_Address(address)) {
    formulaValues_.erase({at->first.row, at->first.column});
  }
  return Attempt([&] {
    RangeAt(address)->getCellByPosition(0, 0)->setFormula(Suite_Text(Suite_Formula(formula)));
  });
}

// Handles the items that cells, columns and rows have in common. Other items fall through to the
// default and change nothing, so callers can pass on a width or height that they have already
// dealt with.
void WOOCALC::ApplyCommonFormat(const Target& target, const XL_QUEUE_RECORD& format) {
  namespace awt = css::awt;
  namespace table = css::table;
  namespace vertical = css::table::CellVertJustify2;
  switch (format.item) {
    case XlItem::Bold:
    case XlItem::BoldToo: return Set(target, "CharWeight", awt::FontWeight::BOLD);
    case XlItem::Italic:
    case XlItem::ItalicToo: return Set(target, "CharPosture", awt::FontSlant_ITALIC);
    case XlItem::Underline:
    case XlItem::UnderlineToo: return Set(target, "CharUnderline", awt::FontUnderline::SINGLE);
    case XlItem::NumberFormat: return Set(target, "NumberFormat", formatKeys_->Key(format.Text()));
    case XlItem::FontName: return Set(target, "CharFontName", Suite_Text(format.Text()));
    case XlItem::FontSize: return Set(target, "CharHeight", static_cast<float>(format.value));
    case XlItem::AlignRight: return Set(target, "HoriJustify", table::CellHoriJustify_RIGHT);
    case XlItem::AlignLeft: return Set(target, "HoriJustify", table::CellHoriJustify_LEFT);
    case XlItem::AlignCentre: return Set(target, "HoriJustify", table::CellHoriJustify_CENTER);
    case XlItem::AlignTop: return Set(target, "VertJustify", vertical::TOP);
    case XlItem::AlignBottom: return Set(target, "VertJustify", vertical::BOTTOM);
    case XlItem::AlignMiddle: return Set(target, "VertJustify", vertical::CENTER);
    default: return;
  }
}

// Puts back the source text of remembered formulas that lie in the formatted area, provided that
// the new number format is a text format. With wholeRows the columns of the address do not count,
// with wholeColumns its rows do not.
void WOOCALC::KeepValuesOfTextCellsAsText(std::string_view address, const XL_QUEUE_RECORD& format,
                                          bool wholeRows, bool wholeColumns) {
  if (formulaValues_.empty()) return;
  // None is let through because FormatCells treats it as a number format too.
  if (format.item != XlItem::NumberFormat && format.item != XlItem::None) return;
  const auto area = Parse_Address(address);
  if (!area) return;
  const int firstRow = wholeColumns ? 1 : area->first.row;
  const int lastRow = wholeColumns ? INT_MAX : area->last.row;
  const int firstColumn = wholeRows ? 1 : area->first.column;
  const int lastColumn = wholeRows ? INT_MAX : area->last.column;
  // Entries are sorted by row, then column, so these bounds limit the rows alone. For B2:C4 they
  // take in rows 2 to 4 entirely, and the loop must still skip an entry such as row 3, column 5.
  const auto end = formulaValues_.upper_bound({lastRow, INT_MAX});
  auto entry = formulaValues_.lower_bound({firstRow, 0});
  // Asked only now: most formats find no such value in their way.
  std::optional<bool> isText;
  while (entry != end) {
    const auto [row, column] = entry->first;
    if (column < firstColumn || column > lastColumn) {
      ++entry;
      continue;
    }
    if (!isText) {
      const int32_t key = formatKeys_->Key(format.Text());
      isText = key != NumberFormatKeys::kNoKey && formatKeys_->IsText(key);
    }
    // One format applies to the whole area, so the first answer settles it for all entries.
    if (!*isText) return;
    // The suite counts rows and columns from 0, the entries from 1.
    const auto cell = sheet_->getCellByPosition(column - 1, row - 1);
    As<css::text::XTextRange>(cell)->setString(Suite_Text(entry->second));
    // The erased iterator is no longer valid; erase answers the next entry, from which the loop
    // goes on.
    entry = formulaValues_.erase(entry);
  }
}

Status WOOCALC::FormatCells(std::string_view address, const XL_QUEUE_RECORD& format) {
  // A width belongs to whole columns, even when the record addresses single cells.
  if (format.item == XlItem::ColumnWidth) return FormatColumns(address, format);
  return Attempt([&] {
    KeepValuesOfTextCellsAsText(address, format, false, false);
    const Target cells = As<XPropertySet>(RangeAt(address));
    switch (format.item) {
      case XlItem::None: return Set(cells, "NumberFormat", formatKeys_->Key(format.Text()));
      case XlItem::Colours: return Set_Colours(cells, format.Colours());
      case XlItem::Merge: return As<css::util::XMergeable>(cells)->merge(true);
      default: return ApplyCommonFormat(cells, format);
    }
  });
}

Status WOOCALC::FormatColumns(std::string_view address, const XL_QUEUE_RECORD& format) {
  return Attempt([&] {
    // The format reaches every row of these columns, so remembered formulas outside the rows of
    // the address are included.
    KeepValuesOfTextCellsAsText(address, format, false, true);
    for (const Target& column : Columns_Of(RangeAt(address))) {
      // A value of 10 gives 2500, which is 25 millimetres.
      if (format.item == XlItem::ColumnWidth)
        Set(column, "Width", Length(format.value, kWidthUnit));
      ApplyCommonFormat(column, format);
    }
  });
}

Status WOOCALC::FormatRows(std::string_view address, const XL_QUEUE_RECORD& format) {
  return Attempt([&] {
    KeepValuesOfTextCellsAsText(address, format, true, false);
    for (const Target& row : Rows_Of(RangeAt(address))) {
      if (format.item == XlItem::RowHeight) Set(row, "Height", Length(format.value, kHeightUnit));
      ApplyCommonFormat(row, format);
    }
  });
}

Status WOOCALC::SheetProperties(std::string_view address, const XL_QUEUE_RECORD& format) {
  if (format.item != XlItem::Fit) return 0;
  // The first column of the range alone is fitted to its content. A range has at least one column,
  // so front() has something to answer.
  return Attempt([&] { Set(Columns_Of(RangeAt(address)).front(), "OptimalWidth", true); });
}

}  // namespace kiv::qzcalc
