// The export queue as it lies in shared memory: the contract between the run-time, which writes it,
// and the spreadsheet bridges, which read it. See docs/spreadsheet-export.md.
//
// Records have odd sizes and lie back to back, so nothing but a block's progress word is aligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kiv {

enum XlCommand : int32_t {
  XL_CMD_VALUE = 20,          // address, row, column; payload: the text
  XL_CMD_FORMULA = 21,        // the same; payload: the formula
  XL_CMD_CELL_FORMAT = 22,    // address, item, value; payload: the item's argument
  XL_CMD_ROW_FORMAT = 23,     // the same, for the address's rows
  XL_CMD_COLUMN_FORMAT = 24,  // the same, for its columns
  XL_CMD_END = 25,
  XL_CMD_USER_INPUT = 26,   // value: 0 locks the user out, 1 lets them in again
  XL_CMD_PROBE = 27,        // asks whether the spreadsheet still answers
  XL_CMD_NEXT_MAP = 28,     // payload: the name of the block in which the queue goes on
  XL_CMD_SHEET_PROPS = 29,  // as a format, for the whole sheet
  XL_CMD_SHEET_NAME = 30,   // payload: the name
};

// Ends a reader's work as XL_CMD_END does.
inline constexpr int16_t XL_STATUS_STOP = 424;

// What a format record sets, with its letter in a format specification.
enum class XlItem : int32_t {
  None = 0,
  Bold = 1,          // B
  Italic = 2,        // I
  Underline = 3,     // U
  NumberFormat = 4,  // P(text)
  ColumnWidth = 5,   // W(n)
  FontName = 6,      // F(text)
  FontSize = 7,      // N(n)
  AlignRight = 8,    // R
  AlignLeft = 9,     // L
  AlignCentre = 10,  // C
  AlignTop = 11,     // T
  AlignBottom = 12,  // D
  Colours = 13,      // O and eight raw bytes
  AlignMiddle = 14,  // M
  RowHeight = 15,    // H(n)
  Merge = 16,        // E
  Fit = 17,          // A
  Picture = 18,      // G(path)
  // Readers take these for the first three.
  BoldToo = 33,
  ItalicToo = 34,
  UnderlineToo = 35,
};

// Colours are 0x00BBGGRR.
struct XlColours {
  static constexpr int32_t kUnchanged = -1;

  int32_t text = kUnchanged;
  int32_t background = kUnchanged;
};

inline constexpr size_t kXlBlockSize = 262144;
// Kept free at a block's end, so that XL_CMD_NEXT_MAP always fits.
inline constexpr size_t kXlBlockReserve = 1100;
inline constexpr size_t kXlLongestPayload = 2043;
inline constexpr size_t kXlItemSize = 40;
inline constexpr size_t kXlColoursSize = 8;
inline constexpr int kXlLastRow = 65535;
// The progress word of a block that its reader has finished with.
inline constexpr int32_t kXlBlockDone = -1;

// The environment in which a bridge is started.
inline constexpr std::string_view kXlBlockVariable = "XL_NMAP";
inline constexpr std::string_view kXlSheetsVariable = "XL_SHEET";
inline constexpr std::string_view kXlLanguageVariable = "QZ_LANGUAGE";
inline constexpr std::string_view kXlSaveFileVariable = "QZ_EXCEL_SAVE_FILE";
inline constexpr std::string_view kXlHiddenVariable = "QZ_EXCEL_HIDDEN";

// One record. It does not own its texts.
struct XL_QUEUE_RECORD {
  XlCommand code{};
  XlItem item = XlItem::None;
  int32_t value = 0;
  bool singleCell = false;
  int32_t row = 0;
  int32_t column = 0;
  std::string_view address;
  // A text without its terminator, or the kXlItemSize bytes of a format item.
  std::string_view payload;

  size_t Size() const;
  bool IsFormat() const;
  // The payload up to its first zero.
  std::string_view Text() const;
  XlColours Colours() const;
};

// --- For the writer. `place` begins where the record goes, is zero, and has room for it.

// Readers see the record whole or not at all.
void Publish_Record(std::span<char> place, const XL_QUEUE_RECORD& record, int32_t sequence);

// --- For readers. `place` reaches from the record to the end of its block.

bool Is_Published(std::span<const char> place);
// Nothing for a record of an impossible size or without its terminators.
std::optional<XL_QUEUE_RECORD> Decode_Record(std::span<const char> place);
void Store_Status(std::span<char> place, int32_t status);

// --- The sequence word of a block's first record, in which its reader counts what it has done.

int32_t Block_Progress(std::span<char> block);
void Set_Block_Progress(std::span<char> block, int32_t progress);

}  // namespace kiv
