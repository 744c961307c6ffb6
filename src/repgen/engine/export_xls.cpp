// The least of BIFF8 that holds texts, numbers and column widths.
#include <span>

#include "platform/bytes.h"
#include "repgen/engine/cell_grid.h"
#include "repgen/engine/compound_file.h"
#include "repgen/engine/exports.h"

namespace kiv::repgen {
namespace {

enum class Record : uint16_t {
  End = 0x000A,
  Font = 0x0031,
  Continue = 0x003C,
  BookWindow = 0x003D,
  ColumnInfo = 0x007D,
  SheetEntry = 0x0085,
  CellFormat = 0x00E0,
  Strings = 0x00FC,
  StringCell = 0x00FD,
  NumberCell = 0x0203,
  SheetWindow = 0x023E,
  Begin = 0x0809,
};

enum class Substream : uint16_t { Book = 0x0005, Sheet = 0x0010 };

// Counts the body alone, without the four bytes of type and length before it.
constexpr size_t kLongestRecord = 8224;
constexpr size_t kRowsInSheet = 65536;
constexpr size_t kColumnsInSheet = 256;
// So that no string has to be split between records.
constexpr int kLongestString = 4000;

// Readers expect four fonts and fifteen styles before the formats of cells.
constexpr int kFontCount = 4;
constexpr uint16_t kBoldFont = 1;
// Positions in the list that Add_Formats writes: 0 to 14 are the styles, 15 and 16 the formats
// that cells and columns refer to. Change them together with that loop.
constexpr uint16_t kPlainFormat = 15;
constexpr uint16_t kBoldFormat = 16;

using Row = std::map<size_t, Cell>;

// A record is its type, the length of its body and the body. The length has 16 bits and is not
// checked here, so callers keep bodies within kLongestRecord.
void Add(ByteWriter& out, Record record, const ByteWriter& body = {}) {
  out.Write(record).U16(static_cast<uint16_t>(body.Size())).Bytes(body.View());
}

void Begin(ByteWriter& out, Substream kind) {
  constexpr uint16_t kBiff8 = 0x0600;
  Add(out, Record::Begin, ByteWriter().U16(kBiff8).Write(kind).Zeros(12));
}

// One byte of length, then a zero that marks one byte per character. It suits ASCII names of at
// most 255 characters.
ByteWriter& Short_Name(ByteWriter& out, std::string_view ascii) {
  return out.U8(ascii.size()).U8(0).Bytes(ascii);
}

void Add_Formats(ByteWriter& out) {
  // Font heights are in twentieths of a point.
  constexpr uint16_t kTenPoints = 200;
  constexpr uint16_t kAutomaticColour = 0x7FFF;
  for (int font = 0; font < kFontCount; ++font) {
    const uint16_t weight = font == kBoldFont ? 700 : 400;
    Add(out, Record::Font,
        Short_Name(ByteWriter().U16(kTenPoints).U16(0).U16(kAutomaticColour).U16(weight).Zeros(6),
                   "Arial"));
  }
  constexpr uint16_t kOfStyle = 0xFFF5;
  constexpr uint16_t kOfCell = 0x0001;
  constexpr uint16_t kAlignBottom = 0x0020;
  constexpr uint16_t kOwnFont = 0x0800;
  constexpr uint16_t kDefaultColours = 0x20C0;
  for (uint16_t format = 0; format <= kBoldFormat; ++format) {
    const bool bold = format == kBoldFormat;
    Add(out, Record::CellFormat,
        ByteWriter()
            .U16(bold ? kBoldFont : 0)
            .U16(0)
            .U16(format < kPlainFormat ? kOfStyle : kOfCell)
            .U16(kAlignBottom)
            .U16(bold ? kOwnFont : 0)
            .Zeros(8)
            .U16(kDefaultColours));
  }
}

// Writes the table of strings that the cells of all sheets point into by position. Equal texts are
// not merged, so the total count and the count of distinct strings are given as the same number.
void Add_Strings(ByteWriter& out, const std::vector<QString>& strings) {
  constexpr uint8_t kSixteenBits = 1;
  Record record = Record::Strings;
  ByteWriter body;
  body.U32(strings.size()).U32(strings.size());
  for (const QString& text : strings) {
    const std::string_view bytes(reinterpret_cast<const char*>(text.constData()), 2 * text.size());
    // A string takes 3 bytes of head and 2 for each UTF-16 unit. The longest, 4000 units, needs
    // 8003 bytes, which fits even after the 8 bytes of counts in the first record, so a fresh
    // record can take any string.
    if (body.Size() + 3 + bytes.size() > kLongestRecord) {
      // The first record written is Strings and each later one is Continue; the exchange also
      // leaves the body empty for the next strings.
      Add(out, std::exchange(record, Record::Continue), std::exchange(body, {}));
    }
    body.U16(text.size()).U8(kSixteenBits).Bytes(bytes);
  }
  Add(out, record, body);
}

// Gives one sheet's substream and appends its texts to the strings shared by the whole book. Row
// numbers start again from 0 in each sheet, as rows is only this sheet's part of the grid.
std::string Sheet(const CellGrid& grid, std::span<const Row> rows, std::vector<QString>& strings) {
  // Widths are in 256ths of a digit, which is 7 units wide.
  constexpr double kWidthPerUnit = 256.0 / 7;
  constexpr uint16_t kUsualView = 0x04B6;
  ByteWriter out;
  Begin(out, Substream::Sheet);
  for (size_t column = 0; column < grid.ColumnCount(); ++column) {
    // A column of 70 units is 10 digits wide and gives 2560. The cap of 255 digits also keeps the
    // value within 16 bits.
    const auto width =
        static_cast<uint16_t>(std::min(grid.ColumnWidth(column) * kWidthPerUnit, 65280.0));
    Add(out, Record::ColumnInfo,
        ByteWriter().U16(column).U16(column).U16(width).U16(kPlainFormat).Zeros(4));
  }
  for (size_t row = 0; row < rows.size(); ++row) {
    for (const auto& [column, cell] : rows[row]) {
      ByteWriter body;
      body.U16(row).U16(column).U16(cell.bold ? kBoldFormat : kPlainFormat);
      if (cell.number) {
        Add(out, Record::NumberCell, body.F64(*cell.number));
      } else {
        // The index is taken before the text is appended, so it is the position that the text is
        // about to get.
        Add(out, Record::StringCell, body.U32(strings.size()));
        strings.push_back(cell.text.left(kLongestString));
      }
    }
  }
  Add(out, Record::SheetWindow, ByteWriter().U16(kUsualView).Zeros(16));
  Add(out, Record::End);
  return out.Take();
}

}  // namespace

// Sheets are built before the book's own records, because building them collects the strings that
// those records must hold.
std::string IfrxBuiltinExports::Xls(const Pages& pages) {
  const CellGrid grid(pages);
  if (grid.ColumnCount() > kColumnsInSheet) throw EngineError("Too many columns for a sheet");
  std::vector<QString> strings;
  std::vector<std::string> sheets;
  std::span<const Row> rest = grid.rows;
  // The body runs at least once, so that a report without cells still gets a sheet. A grid of
  // 70000 rows gives two sheets, of 65536 and 4464 rows.
  do {
    const size_t count = std::min(rest.size(), kRowsInSheet);
    sheets.push_back(Sheet(grid, rest.first(count), strings));
    rest = rest.subspan(count);
  } while (!rest.empty());

  constexpr uint16_t kWithBarsAndTabs = 0x0038;
  ByteWriter book;
  Begin(book, Substream::Book);
  Add(book, Record::BookWindow,
      ByteWriter().U32(0).U16(16000).U16(9000).U16(kWithBarsAndTabs).U32(0).U16(1).U16(600));
  Add_Formats(book);
  std::vector<size_t> offsetFields;
  for (size_t number = 1; number <= sheets.size(); ++number) {
    // Remembers where the sheet's offset will stand: just past the type and length of the record
    // about to be added, at the start of its body. Zero holds the place until then.
    offsetFields.push_back(book.Size() + 2 * sizeof(uint16_t));
    Add(book, Record::SheetEntry, Short_Name(ByteWriter().U32(0).U16(0), std::to_string(number)));
  }
  Add_Strings(book, strings);
  Add(book, Record::End);
  for (size_t i = 0; i < sheets.size(); ++i) {
    // The book's size at this moment is where the sheet will begin, so the field must be filled
    // before the sheet is appended.
    book.WriteAt(offsetFields[i], static_cast<uint32_t>(book.Size())).Bytes(sheets[i]);
  }
  return Compound_File(u"Workbook", book.Take());
}

}  // namespace kiv::repgen
