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

namespace kiv::qzcalc {
namespace {

using css::beans::XPropertySet;
using css::table::XCellRange;
using Target = Reference<XPropertySet>;

// In hundredths of a millimetre.
constexpr int32_t kWidthUnit = 250;
constexpr int32_t kHeightUnit = 50;

template <typename Value>
void Set(const Target& target, std::string_view property, const Value& value) {
  target->setPropertyValue(Suite_Text(property), Any(value));
}

int32_t Length(int32_t count, int32_t unit) {
  return std::clamp(count, 0, INT32_MAX / unit) * unit;
}

// The suite has red in the third byte.
int32_t Suite_Colour(int32_t colour) {
  return static_cast<int32_t>(__builtin_bswap32(colour) >> 8);
}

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

Reference<XCellRange> WOOCALC::RangeAt(std::string_view address) const {
  return sheet_->getCellRangeByName(Suite_Text(address));
}

Status WOOCALC::PutValue(std::string_view address, std::string_view text) {
  return Attempt([&] {
    const auto cell = RangeAt(address)->getCellByPosition(0, 0);
    const auto isFormattedAsText = [&] {
      return formatKeys_->IsText(
          As<XPropertySet>(cell)->getPropertyValue("NumberFormat").get<sal_Int32>());
    };
    const CellValue value = Classify_Value(text);
    if (value.kind == VALUE_NUMBER || value.kind == VALUE_GROUPED_NUMBER) {
      cell->setValue(value.number);
    } else if (value.kind == VALUE_FORMULA && !isFormattedAsText()) {
      cell->setFormula(Suite_Text(Suite_Formula(value.text)));
    } else {
      As<css::text::XTextRange>(cell)->setString(Suite_Text(value.text));
    }
    if (value.kind == VALUE_GROUPED_NUMBER) {
      Set(As<XPropertySet>(cell), "NumberFormat", formatKeys_->GroupedKey());
    }
  });
}

Status WOOCALC::PutFormula(std::string_view address, std::string_view formula) {
  return Attempt([&] {
    RangeAt(address)->getCellByPosition(0, 0)->setFormula(Suite_Text(Suite_Formula(formula)));
  });
}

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

Status WOOCALC::FormatCells(std::string_view address, const XL_QUEUE_RECORD& format) {
  if (format.item == XlItem::ColumnWidth) return FormatColumns(address, format);
  return Attempt([&] {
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
    for (const Target& column : Columns_Of(RangeAt(address))) {
      if (format.item == XlItem::ColumnWidth)
        Set(column, "Width", Length(format.value, kWidthUnit));
      ApplyCommonFormat(column, format);
    }
  });
}

Status WOOCALC::FormatRows(std::string_view address, const XL_QUEUE_RECORD& format) {
  return Attempt([&] {
    for (const Target& row : Rows_Of(RangeAt(address))) {
      if (format.item == XlItem::RowHeight) Set(row, "Height", Length(format.value, kHeightUnit));
      ApplyCommonFormat(row, format);
    }
  });
}

Status WOOCALC::SheetProperties(std::string_view address, const XL_QUEUE_RECORD& format) {
  if (format.item != XlItem::Fit) return 0;
  return Attempt([&] { Set(Columns_Of(RangeAt(address)).front(), "OptimalWidth", true); });
}

}  // namespace kiv::qzcalc
