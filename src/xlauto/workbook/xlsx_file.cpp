/*
 * Writes sheets through libxlsxwriter into a temporary file, which then takes the place of the
 * real one. A SheetWriter handles one sheet: columns first, then merges, rows with their cells,
 * and pictures. Format turns each combined style into a library format and shares it between equal
 * styles. Sheets count rows and columns from 1 and the library from 0, hence the subtractions in
 * the calls. Library errors pass through Check and end the save as an AutomationError.
 */
#include "xlauto/workbook/xlsx_file.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

#include "platform/code_page.h"
#include "platform/file.h"
#include "rz/export_queue/format/number_formats.h"
#include "xlauto/workbook/cell_typing.h"

namespace kiv::xlauto {
namespace {

using Book = std::unique_ptr<lxw_workbook, decltype(&lxw_workbook_free)>;

// Under this number format an entry stays text: "007" is written as three characters and not
// offered to Entered_Number.
constexpr std::string_view kTextFormat = "@";
constexpr std::string_view kPictureSignatures[] = {"\x89PNG", "\xFF\xD8", "BM", "GIF8"};

void Check(lxw_error error) {
  if (error != LXW_NO_ERROR) throw AutomationError{lxw_strerror(error)};
}

Book New_Book(const fs::path& path) {
  // The deleter frees the book without writing it; only workbook_close writes the file.
  Book book(workbook_new(path.c_str()), lxw_workbook_free);
  if (!book) Check(LXW_ERROR_MEMORY_MALLOC_FAILED);
  return book;
}

lxw_error Insert_Picture(lxw_worksheet* sheet, SheetCell anchor, std::string_view bytes) {
  return worksheet_insert_image_buffer(sheet, anchor.row - 1, anchor.column - 1,
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size());
}

lxw_color_t File_Colour(int32_t colour) {
  // Red sits in the lowest byte and has to move to the third: 0x0000FF swaps to 0xFF000000, and
  // the shift leaves 0xFF0000. The top byte of the input drops out.
  const lxw_color_t rgb = __builtin_bswap32(colour) >> 8;
  return rgb == 0 ? lxw_color_t{LXW_COLOR_BLACK} : rgb;  // 0 would mean "none"
}

// Any value other than centre and right becomes left; Vertical likewise falls back to bottom.
uint8_t Horizontal(int32_t alignment) {
  if (alignment == xlCenter) return LXW_ALIGN_CENTER;
  return alignment == xlRight ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT;
}

uint8_t Vertical(int32_t alignment) {
  if (alignment == xlCenter) return LXW_ALIGN_VERTICAL_CENTER;
  return alignment == xlTop ? LXW_ALIGN_VERTICAL_TOP : LXW_ALIGN_VERTICAL_BOTTOM;
}

// The library's formats do not inherit, so every cell, row and column gets its whole style.
class SheetWriter {
 public:
  SheetWriter(lxw_workbook* book, const Worksheet& sheet)
      : book_(book),
        sheet_(workbook_add_worksheet(book, To_Utf8(sheet.Name()).c_str())),
        content_(sheet.Content()),
        sheetStyle_(Style().With(content_.settings)) {
    // The library returns null for a name it does not accept, such as one already used in the
    // book.
    if (sheet_ == nullptr) throw AutomationError{"The sheet <" + sheet.Name() + "> is refused"};
  }

  void Write() {
    WriteColumns();
    // A merge blanks its cells, so it goes before them.
    for (const auto& [first, last] : content_.merges) {
      Check(worksheet_merge_range(sheet_, first.row - 1, first.column - 1, last.row - 1,
                                  last.column - 1, "", nullptr));
    }
    for (const auto& [number, row] : content_.rows) WriteRow(number, row);
    for (const auto& [anchor, bytes] : content_.pictures)
      Check(Insert_Picture(sheet_, anchor, bytes));
  }

 private:
  void WriteColumns() {
    int next = 1;
    // Gives the columns from `next` up to but not including `end` the sheet's style. With own
    // columns 3 and 5, the gaps are 1-2, 4 and 6-16384. For the first, next is 1 and end is 3,
    // which makes 0 to 1 in the library's count.
    const auto writePlainBefore = [&](int end) {
      if (next >= end || content_.settings.empty()) return;
      Check(
          worksheet_set_column(sheet_, next - 1, end - 2, LXW_DEF_COL_WIDTH, Format(sheetStyle_)));
    };
    for (const auto& [number, column] : content_.columns) {
      writePlainBefore(number);
      // An unset width compares as neither 0 nor above it, so the column is shown at the default
      // width. A width of 0 hides it, and 12 is used as given.
      lxw_row_col_options options{.hidden = column.width == 0};
      const double width = column.width > 0 ? *column.width : LXW_DEF_COL_WIDTH;
      Check(worksheet_set_column_opt(sheet_, number - 1, number - 1, width,
                                     Format(sheetStyle_.With(column.settings)), &options));
      next = number + 1;
    }
    writePlainBefore(kSheetColumns + 1);
  }

  void WriteRow(int number, const SheetContent::Row& row) {
    const Style rowStyle = sheetStyle_.With(row.settings);
    // A row with only a height gets no format, because a row's format would hide the column styles
    // in its empty cells.
    if (row.height || !row.settings.empty()) {
      const double height = row.height ? *row.height : LXW_DEF_ROW_HEIGHT;
      Check(worksheet_set_row(sheet_, number - 1, height,
                              row.settings.empty() ? nullptr : Format(rowStyle)));
    }
    // Goes before the cells, so that a stored cell replaces the blank written at its place.
    if (!row.settings.empty()) WriteCrossings(number, rowStyle);
    for (const auto& [columnNumber, cell] : row.cells) {
      const auto column = content_.columns.find(columnNumber);
      const Style inherited =
          column == content_.columns.end() ? rowStyle : rowStyle.With(column->second.settings);
      WriteCell(number - 1, columnNumber - 1, cell, inherited.With(cell.settings));
    }
  }

  // In a file, an empty cell would take its row's style alone.
  void WriteCrossings(int rowNumber, const Style& rowStyle) {
    for (const auto& [number, column] : content_.columns) {
      if (column.settings.empty()) continue;
      Check(worksheet_write_blank(sheet_, rowNumber - 1, number - 1,
                                  Format(rowStyle.With(column.settings))));
    }
  }

  void WriteCell(lxw_row_t row, lxw_col_t column, const SheetContent::Cell& cell,
                 const Style& style) {
    lxw_format* const format = Format(style);
    const std::string& text = cell.text;
    // The value is an index into the sheet's texts and 0 is a valid one, so its presence is what
    // counts. Under "@", "=A1" given as a value stays a string, while the same text given through
    // SetFormula is still written as a formula.
    const auto numberFormat = style[Property::NumberFormat];
    const bool typed = !numberFormat || content_.texts[*numberFormat] != kTextFormat;
    if (text.empty()) {
      Check(worksheet_write_blank(sheet_, row, column, format));
    } else if (cell.isFormula || (typed && text.front() == '=' && Is_Well_Formed_Formula(text))) {
      WriteFormula(row, column, text, format);
    } else if (const auto number = typed ? Entered_Number(text) : std::nullopt) {
      Check(worksheet_write_number(sheet_, row, column, *number, format));
    } else {
      Check(worksheet_write_string(sheet_, row, column, To_Utf8(text).c_str(), format));
    }
  }

  // An empty result makes a spreadsheet calculate it; the library's own 0 would be believed.
  void WriteFormula(lxw_row_t row, lxw_col_t column, std::string_view text, lxw_format* format) {
    const std::string formula = To_Utf8(text);
    const std::optional<double> result = Constant_Result(text);
    Check(result
              ? worksheet_write_formula_num(sheet_, row, column, formula.c_str(), format, *result)
              : worksheet_write_formula_str(sheet_, row, column, formula.c_str(), format, ""));
  }

  // The cache must not be shared between sheets: font names and number formats appear in the key
  // as indexes into this sheet's own texts, and the same index can mean another text elsewhere.
  lxw_format* Format(const Style& style) {
    const auto [entry, isNew] = formats_.try_emplace(style.All());
    if (isNew) entry->second = NewFormat(style);
    return entry->second;
  }

  lxw_format* NewFormat(const Style& style) {
    lxw_format* const format = workbook_add_format(book_);
    if (style[Property::Bold]) format_set_bold(format);
    if (style[Property::Italic]) format_set_italic(format);
    if (style[Property::Underline]) format_set_underline(format, LXW_UNDERLINE_SINGLE);
    if (style[Property::WrapText]) format_set_text_wrap(format);
    if (const auto size = style[Property::FontSize]) format_set_font_size(format, *size);
    if (const auto name = style[Property::FontName]) {
      format_set_font_name(format, To_Utf8(content_.texts[*name]).c_str());
    }
    if (const auto colour = style[Property::FontColor]) {
      format_set_font_color(format, File_Colour(*colour));
    }
    if (const auto colour = style[Property::InteriorColor]) {
      format_set_bg_color(format, File_Colour(*colour));
    }
    if (const auto regional = style[Property::NumberFormat]) {
      const std::string invariant = Invariant_Format(content_.texts[*regional], locale_);
      format_set_num_format(format, To_Utf8(invariant).c_str());
    }
    if (const auto across = style[Property::HorizontalAlignment]) {
      format_set_align(format, Horizontal(*across));
    }
    // format_set_align serves both directions and tells them apart by the constant, so this keeps
    // the horizontal alignment.
    if (const auto down = style[Property::VerticalAlignment])
      format_set_align(format, Vertical(*down));
    return format;
  }

  lxw_workbook* book_;
  lxw_worksheet* sheet_;
  const SheetContent& content_;
  Style sheetStyle_;
  UserLocale locale_ = Read_User_Locale().value_or(UserLocale{});
  // The plain style starts out mapped to null, which the library takes as no format, so unstyled
  // cells add none to the book.
  std::map<Style::Values, lxw_format*> formats_{{Style().All(), nullptr}};
};

}  // namespace

void Write_Xlsx_File(const std::deque<Worksheet>& sheets, const fs::path& path) {
  // The library makes the file again by its name when the book is closed.
  FileReplacement replacement(path, FileReplacement::Holding::Unlocked,
                              FileReplacement::Drafting::InOwnFolder);
  // The empty write comes first, so a file that cannot be made is refused before any sheet is
  // built.
  if (Failed(replacement.Write({}))) throw AutomationError{"The file cannot be created"};
  Book book = New_Book(replacement.TemporaryPath());
  for (const Worksheet& sheet : sheets) SheetWriter(book.get(), sheet).Write();
  // workbook_close frees the book even when it fails, so ownership is given up first to avoid a
  // second free. Commit has to follow, since the contents are written only here.
  Check(workbook_close(book.release()));
  if (Failed(replacement.Commit())) throw AutomationError{"The file cannot be replaced"};
}

bool Is_Storable_Picture(std::string_view bytes) {
  const auto beginsWith = [&](std::string_view signature) { return bytes.starts_with(signature); };
  if (std::ranges::none_of(kPictureSignatures, beginsWith)) return false;
  // The trial book is freed without being closed, so no workbook is written. It uses the same
  // insertion as a save, so the library judges the picture alike in both.
  const Book trial = New_Book("");
  return Insert_Picture(workbook_add_worksheet(trial.get(), nullptr), {1, 1}, bytes) ==
         LXW_NO_ERROR;
}

}  // namespace kiv::xlauto
