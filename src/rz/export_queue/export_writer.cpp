/*
 * Turns export calls into records and sends them down the active BlockChain. XL_Start prepares the
 * environment, the first block and the bridge; after that XL_Put_Cell, XL_Put_Formula and
 * XL_Set_Range set the current cell or range, which Send_Addressed stamps on values, formulas and
 * formats. XL_End sends the closing record and moves the chain to the ended list, where it stays
 * until XL_Release_Maps or XL_Wait_Maps lets it go. They share the one Writer, and a null active
 * in it means that no export is open.
 */
#include "rz/export_queue/export_writer.h"

#include <array>
#include <charconv>
#include <list>
#include <thread>

#include "platform/bytes.h"
#include "qz/base/env.h"
#include "qz/base/language.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"
#include "rz/export_queue/block_chain.h"
#include "rz/export_queue/format/cell_address.h"
#include "rz/export_queue/format_items.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

constexpr size_t kLongestDetectedText = 2046;
constexpr size_t kLongestSheetName = 30;
constexpr size_t kColumnsWithWidthMemory = 1024;
constexpr auto kIdleBridge = 3s;
constexpr auto kWaitPause = 10ms;

struct ActiveExport {
  BlockChain chain;
  SheetCell cell;
  SheetCell secondCorner;
  std::array<uint8_t, kColumnsWithWidthMemory> widthsSent{};
};

struct Writer {
  std::unique_ptr<ActiveExport> active;
  std::list<BlockChain> ended;  // their bridges are still reading
};

Writer& The_Writer() {
  static Writer writer;
  return writer;
}

ActiveExport* Active() { return The_Writer().active.get(); }

// Needs an active export. The chain is moved out before the reset, so its blocks and its hold on
// the bridge outlive the ActiveExport; sealing lets even the last block be released.
void Retire_Active_Export() {
  Writer& writer = The_Writer();
  writer.ended.emplace_back(std::move(writer.active->chain)).Seal();
  writer.active.reset();
}

XlResult XL_Send_Record(const XL_QUEUE_RECORD& record) {
  if (Active() == nullptr) return XlResult::NotActive;
  return Active()->chain.Send(record) ? XlResult::Done : XlResult::NoBlock;
}

// Sends the record with the address of the current cell or range.
XlResult Send_Addressed(XL_QUEUE_RECORD record) {
  const ActiveExport& state = *Active();
  record.singleCell = state.secondCorner.row == 0 || state.secondCorner.column == 0;
  record.row = state.cell.row;
  record.column = state.cell.column;
  std::string address = Cell_Address(state.cell);
  if (!record.singleCell) address.append(":").append(Cell_Address(state.secondCorner));
  record.address = address;
  return XL_Send_Record(record);
}

// With current at 5 and number 2, "+" gives 7, "-" gives 3 and a mode without either sign gives 2.
// A '+' wins if both occur.
int Resolve(XlCoordinate coordinate, int current) {
  if (coordinate.mode.find('+') != std::string_view::npos) return current + coordinate.number;
  if (coordinate.mode.find('-') != std::string_view::npos) return current - coordinate.number;
  return coordinate.number;
}

XlResult Move_To(XlCoordinate row, XlCoordinate column) {
  if (Active() == nullptr) return XlResult::NotActive;
  const SheetCell current = Active()->cell;
  // Leaves out the second corner, so an earlier range is dropped and later formats apply to this
  // one cell.
  return XL_Set_Range(Resolve(row, current.row), Resolve(column, current.column));
}

// A text that begins with a blank is aligned to the right, so its end is what matters.
std::string_view Fit_Cell_Text(std::string_view text) {
  // Trailing blanks go, but a text of blanks only keeps one; an empty text stays empty.
  text = text.substr(0, std::max<size_t>(Trim_Right(text).size(), 1));
  if (text.size() <= kXlLongestPayload) return text;
  return text.substr(text.front() == ' ' ? text.size() - kXlLongestPayload : 0, kXlLongestPayload);
}

// In row 7, column 3, "#C()#F()" becomes "=B6". Tokens may be in either case, and what does not
// form one, such as "#F(2)", is copied character by character.
std::string Expand_Formula(std::string_view formula, SheetCell cell) {
  constexpr size_t kTokenStart = 3;  // "#C("
  std::string expanded = formula.starts_with('=') || formula.starts_with('+') ? "" : "=";
  while (!formula.empty()) {
    const std::string start =
        formula.front() == '#' ? Upper_Copy(formula.substr(0, kTokenStart)) : "";
    const size_t end = start.empty() ? std::string_view::npos : formula.find(')');
    if (start == "#F(" && end == kTokenStart) {
      expanded += std::to_string(cell.row - 1);
    } else if (start == "#C(" && end != std::string_view::npos) {
      const std::string_view number = Skip_Blanks(formula.substr(kTokenStart));
      int column = 0;
      // Without a number from_chars leaves column at 0, which selects the column to the left.
      std::from_chars(number.data(), number.data() + number.size(), column);
      expanded += Column_Letters(column > 0 ? column : cell.column - 1);
    } else {
      expanded += formula.front();
      formula.remove_prefix(1);
      continue;
    }
    formula.remove_prefix(end + 1);
  }
  return expanded;
}

// Columns only ever grow, so a program may send each cell's width with the cell.
bool Widens_Column(int32_t width) {
  ActiveExport& state = *Active();
  const size_t column = state.cell.column;
  if (column >= state.widthsSent.size()) return true;
  if (width <= state.widthsSent[column]) return false;
  // Stored widths stop at 255, so a width of 300 still exceeds the stored value and is sent again
  // each time.
  state.widthsSent[column] = static_cast<uint8_t>(std::min(width, UINT8_MAX));
  return true;
}

// The system directory's, or else the one installed beside this executable.
fs::path Bridge_Program() {
  std::error_code ignored;
  const fs::path configured = fs::absolute(Native_Path(System_Path_File("qzexcel.exe")), ignored);
  return fs::exists(configured, ignored) ? configured : Executable_Path().parent_path() / "qzexcel";
}

XlResult Start_Export(std::string_view sheetNames) {
  if (Active() != nullptr) return XlResult::AlreadyActive;
  // A child process gets its environment when it starts, so these variables and the block's name
  // have to be set before StartBridge.
  if (!Set_Env(kXlLanguageVariable, std::to_string(static_cast<int>(Get_Language()))) ||
      !Set_Env(kXlSheetsVariable, sheetNames)) {
    return XlResult::NoEnvironment;
  }
  XL_Read_Regional_Settings();
  XL_Release_Maps();

  // Held locally until the bridge runs: an early return destroys the chain with its block and
  // leaves no export active.
  auto started = std::make_unique<ActiveExport>();
  const auto firstBlock = started->chain.Begin();
  if (!firstBlock) return XlResult::NoBlock;
  if (!Set_Env(kXlBlockVariable, *firstBlock)) return XlResult::NoEnvironment;
  if (!started->chain.StartBridge({.program = Bridge_Program()})) {
    return XlResult::NoBridge;
  }
  The_Writer().active = std::move(started);
  // Goes through XL_Send_Record, which needs the active export set above; its result is the answer
  // of the whole start.
  return XL_Enable_Input(false);
}

// A bridge that has stopped to wait for something is left alone, once it holds all its blocks.
void Wait_For_Bridge(BlockChain& chain) {
  int64_t progress = chain.Progress();
  auto progressSeenAt = std::chrono::steady_clock::now();
  for (chain.ReleaseFinishedBlocks(); chain.BlockCount() > 0; chain.ReleaseFinishedBlocks()) {
    const auto now = std::chrono::steady_clock::now();
    if (const int64_t latest = chain.Progress(); latest != progress) {
      progress = latest;
      progressSeenAt = now;
    }
    // Both conditions are needed: a block that the bridge has not opened yet would vanish with
    // this process. If the bridge ends instead, the release empties the sealed chain and the loop
    // stops.
    if (now - progressSeenAt > kIdleBridge && chain.IsHeldByBridge()) return;
    std::this_thread::sleep_for(kWaitPause);
  }
}

}  // namespace

XlResult XL_Start(std::string_view sheetNames) {
  const XlResult result = Start_Export(sheetNames);
  // Not before Start_Export, or the bridge would start without these settings.
  Set_Env(kXlSaveFileVariable, std::nullopt);
  Set_Env(kXlHiddenVariable, std::nullopt);
  return result;
}

XlResult XL_End() {
  if (Active() == nullptr) return XlResult::NotActive;
  XL_Enable_Input(true);
  const XlResult result = XL_Send_Record({.code = XL_CMD_END});
  // Done even if the closing record could not be sent, so a new export can start.
  Retire_Active_Export();
  return result;
}

bool XL_Bridge_Is_Running() { return Active() != nullptr && Active()->chain.BridgeIsRunning(); }

XlResult XL_Put_Cell(XlCoordinate row, XlCoordinate column, std::string_view text,
                     const std::optional<XlDateReading>& detect) {
  if (const XlResult moved = Move_To(row, column); Failed(moved)) return moved;
  std::string value(Until_Nul(text));
  std::optional<std::string> format;
  if (detect) {
    value.resize(std::min(value.size(), kLongestDetectedText));
    // Both readers rewrite value: "1,234.50" is sent as "1234.50", then the item "P(#,##0.00)"
    // follows as a cell format. Text that is neither number nor date gets no format.
    format = XL_Is_Number(value) ? XL_Number_Format(value) : XL_Date_Value(value, *detect);
  }
  const XlResult sent = Send_Addressed({.code = XL_CMD_VALUE, .payload = Fit_Cell_Text(value)});
  return Failed(sent) || !format ? sent : XL_Send_Format(*format, XL_CMD_CELL_FORMAT);
}

XlResult XL_Put_Formula(XlCoordinate row, XlCoordinate column, std::string_view formula) {
  if (const XlResult moved = Move_To(row, column); Failed(moved)) return moved;
  // The move comes first, so relative tokens count from the new cell; the cut to kXlLongestPayload
  // applies to the expanded text.
  const std::string expanded =
      Expand_Formula(Until_Nul(formula), Active()->cell).substr(0, kXlLongestPayload);
  return Send_Addressed({.code = XL_CMD_FORMULA, .payload = expanded});
}

XlResult XL_Set_Range(int row, int column, int secondRow, int secondColumn) {
  if (Active() == nullptr) return XlResult::NotActive;
  Active()->cell = {static_cast<uint16_t>(row), static_cast<uint16_t>(column)};
  Active()->secondCorner = {static_cast<uint16_t>(secondRow), static_cast<uint16_t>(secondColumn)};
  return XlResult::Done;
}

XlResult XL_Send_Format(std::string_view items, XlCommand code) {
  if (Active() == nullptr) return XlResult::NotActive;
  while (const auto item = XL_Next_Format_Item(items)) {
    if (item->code == XlItem::ColumnWidth && !Widens_Column(item->number)) continue;
    // The payload is this whole array, padded with zeros, so zero bytes inside an argument do not
    // cut it short.
    std::array<char, kXlItemSize> argument{};
    item->argument.copy(argument.data(), argument.size());
    const XlResult sent = Send_Addressed({.code = code,
                                          .item = item->code,
                                          .value = item->number,
                                          .payload = {argument.data(), argument.size()}});
    if (Failed(sent)) return sent;
  }
  return XlResult::Done;
}

std::string XL_Colour_Item(XlColours colours) {
  return ByteWriter().Bytes("O").I32(colours.text).I32(colours.background).Take();
}

XlResult XL_Sheet_Name(std::string_view name) {
  if (Active() == nullptr) return XlResult::NotActive;
  if (name.empty()) return XlResult::EmptyName;
  return XL_Send_Record({.code = XL_CMD_SHEET_NAME, .payload = name.substr(0, kLongestSheetName)});
}

XlResult XL_Enable_Input(bool enabled) {
  return XL_Send_Record({.code = XL_CMD_USER_INPUT, .value = enabled ? 1 : 0});
}

size_t XL_Release_Maps() {
  size_t blocks = 0;
  const auto release = [&](BlockChain& chain) {
    blocks += chain.BlockCount();
    chain.ReleaseFinishedBlocks();
    return chain.BlockCount() == 0;
  };
  if (Active() != nullptr) release(Active()->chain);
  The_Writer().ended.remove_if(release);
  return blocks;
}

void XL_Wait_Maps() {
  // Retiring seals the chain; unsealed, its newest block would not be released and the wait could
  // not empty it.
  if (Active() != nullptr) Retire_Active_Export();
  for (BlockChain& chain : The_Writer().ended) Wait_For_Bridge(chain);
  The_Writer().ended.clear();
}

}  // namespace kiv
