/*
 * Turns one queued format item into a property or an action on a worksheet range. Apply_Format
 * chooses by the item, and the extent of the range decides whether widths, heights, colours,
 * merges and pictures apply at all. Nothing is kept between calls and nothing is caught here, so
 * an AutomationError from the sheet goes straight to the caller.
 */
#include "xlauto/qzexcel/excel_formats.h"

namespace kiv::xlauto {
namespace {

void Apply_Colours(Worksheet& sheet, const Range& range, XlColours colours) {
  // Each colour is tested by itself, so a record that changes only the background writes no
  // setting for the text, and the marker kUnchanged never reaches the sheet as a colour.
  if (colours.text != XlColours::kUnchanged) sheet.Set(range, Property::FontColor, colours.text);
  if (colours.background != XlColours::kUnchanged) {
    sheet.Set(range, Property::InteriorColor, colours.background);
  }
}

}  // namespace

void Apply_Format(Worksheet& sheet, const Range& range, const XL_QUEUE_RECORD& format) {
  const bool forCells = range.extent == Range::Extent::Cells;
  const bool forRows = range.extent == Range::Extent::Rows;
  switch (format.item) {
    case XlItem::Bold:
    case XlItem::BoldToo: return sheet.Set(range, Property::Bold, true);
    case XlItem::Italic:
    case XlItem::ItalicToo: return sheet.Set(range, Property::Italic, true);
    case XlItem::Underline:
    case XlItem::UnderlineToo: return sheet.Set(range, Property::Underline, true);
    case XlItem::NumberFormat: return sheet.Set(range, Property::NumberFormat, format.Text());
    case XlItem::FontName: return sheet.Set(range, Property::FontName, format.Text());
    case XlItem::FontSize: return sheet.Set(range, Property::FontSize, format.value);
    case XlItem::AlignRight: return sheet.Set(range, Property::HorizontalAlignment, xlRight);
    case XlItem::AlignLeft: return sheet.Set(range, Property::HorizontalAlignment, xlLeft);
    case XlItem::AlignCentre: return sheet.Set(range, Property::HorizontalAlignment, xlCenter);
    case XlItem::AlignTop: return sheet.Set(range, Property::VerticalAlignment, xlTop);
    case XlItem::AlignBottom: return sheet.Set(range, Property::VerticalAlignment, xlBottom);
    case XlItem::AlignMiddle: return sheet.Set(range, Property::VerticalAlignment, xlCenter);
    case XlItem::ColumnWidth:
      // Refused for rows only, so a range of cells sets the width of its columns too; the height
      // below needs a range of rows.
      if (!forRows) sheet.SetColumnWidth(range, format.value);
      return;
    case XlItem::RowHeight:
      if (forRows) sheet.SetRowHeight(range, format.value);
      return;
    case XlItem::Colours:
      if (forCells) Apply_Colours(sheet, range, format.Colours());
      return;
    case XlItem::Merge:
      if (forCells) sheet.Merge(range);
      return;
    case XlItem::Picture:
      if (forCells) sheet.AddPicture(format.Text(), range);
      return;
    default: return;
  }
}

}  // namespace kiv::xlauto
