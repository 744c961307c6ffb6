/*
 * Keeps one page as rows and cells whose number follows from lengths in inches, and writes it out.
 * The constructor merges format, report style and printer model into blankRow_, the pattern for
 * new rows, and RefitRows fills rows_ from it. ReserveRows and ApplyCellPitch change line height,
 * indents and pitch in place and then fit rows or cells again, so that the page holds just what
 * the paper takes. PutText writes into cells without checking that they exist, so a successful
 * reservation has to come first. Emit sends everything to a PageOutput and starts the next page
 * from blank rows.
 */
#include "rz/pages/report_page.h"

#include <algorithm>
#include <span>

#include "rz/common/markup.h"

namespace kiv::rz {
namespace {

// Absorbs the rounding of repeated sums. At 6 lines per inch, row 66 of an 11 inch page ends at a
// sum of sixths that may come out a hair above 11, and it must still fit.
constexpr double kTolerance = 2e-8;
constexpr int kUnitsPerInch = 10000;  // cells are measured in whole units
// Far beyond any paper; it bounds what a damaged format can ask for.
constexpr size_t kMostRowsOrCells = 4096;
constexpr std::string_view kRowEnd = "\r\n";
constexpr std::string_view kMarginLine = "\n\r";

// A pitch of 0 per inch means "not set", so the style wins over the format, and the format over
// the default. The result is never 0 as long as the default is not, and later divisions rely on
// that.
Pitch Chosen_Pitch(const Pitch& ofStyle, const Pitch& ofFormat, int otherwise) {
  if (ofStyle.perInch != 0) return ofStyle;
  return ofFormat.perInch != 0 ? ofFormat : Pitch{otherwise};
}

// Rounds down: 12 per inch gives 833 units, and 96 such cells add up to 79968, so 8 inches still
// hold exactly 96. A pitch of 0 must not get here.
int Cell_Units(int cpi) { return kUnitsPerInch / cpi; }

bool Is_Within(int64_t units, double inches) {
  return static_cast<double>(units) / kUnitsPerInch - kTolerance < inches;
}

// Negative space counts as none here, while the constructor lets negative values of the report's
// style reduce the margins.
int Space_Around(const Layout& style) { return std::max(style.top, 0) + std::max(style.bottom, 0); }

}  // namespace

ReportPage::ReportPage(const PageFormat& format, const TextStyle* style, const PrinterModel* model)
    : model_(model), pageTexts_(Page_Texts(format, model)) {
  const TextStyle base = Apply_Model_To_Format(format, model);
  const TextStyle own = style != nullptr ? *style : TextStyle{};
  const Pitch lpi = Chosen_Pitch(own.lpi, base.lpi, kDefaultLpi);
  const Pitch cpi = Chosen_Pitch(own.cpi, base.cpi, kDefaultCpi);
  for (const Switch& texts : {lpi.texts, cpi.texts, base.around, own.around}) {
    printerTexts_.Append(texts);
  }
  cpi_ = cpi.perInch;
  topMargin_ = base.layout.top + own.layout.top;
  bottomMargin_ = base.layout.bottom + own.layout.bottom;
  // Margins are counted in lines of the page's own pitch: 11 inches at 6 per inch with 3 lines
  // above and 3 below leave 10 inches.
  usableLength_ = format.length - static_cast<double>(topMargin_ + bottomMargin_) / lpi.perInch;

  ReportRow& row = blankRow_;
  row.lpi = lpi.perInch;
  row.lineSpacing = own.layout.lineSpacing > 0 ? own.layout.lineSpacing : base.layout.lineSpacing;
  row.leftIndent = base.layout.left + own.layout.left;
  row.rightIndent = base.layout.right + own.layout.right;
  row.usableWidth = format.width - static_cast<double>(row.leftIndent + row.rightIndent) / cpi_;
  // Adds a cell as long as the next one still ends within the width: 8 inches at 10 per inch give
  // 80.
  while (row.cells.size() < kMostRowsOrCells &&
         row.usableWidth > static_cast<double>(row.cells.size() + 1) / cpi_ - kTolerance) {
    row.cells.push_back({static_cast<int16_t>(cpi_)});
  }
  RefitRows();
}

// The space around is multiplied by the line spacing like the rows themselves. Two rows with one
// line before, at 6 per inch and single spacing, take 3/6 = 0.5 inch.
double ReportPage::HeightOf(int rows, const TextStyle* style) const {
  if (style == nullptr) return rows * blankRow_.Height();
  const int lpi = style->lpi.perInch != 0 ? style->lpi.perInch : blankRow_.lpi;
  const int spacing =
      style->layout.lineSpacing > 0 ? style->layout.lineSpacing : blankRow_.lineSpacing;
  return static_cast<double>(rows + Space_Around(style->layout)) / lpi * spacing;
}

bool ReportPage::Fits(int row, double keptFree) const {
  if (row < 1 || row > RowCount()) return false;
  const ReportRow& line = rows_[row - 1];
  // Asks for one line of the row, not its whole spacing, so a double-spaced row may stand on the
  // last line. EndRow leaves out the blank lines that would then run over the bottom.
  return usableLength_ > line.position + 1.0 / line.lpi + keptFree - kTolerance;
}

// Closes the rows up, and leaves exactly as many as the page holds.
void ReportPage::RefitRows() {
  double position = 0;
  size_t count = 0;
  for (; count < kMostRowsOrCells; ++count) {
    // The row is added before it is tested, because Fits refuses rows beyond RowCount. The one
    // that fails is cut off by the resize below, together with any rows pushed past the bottom and
    // their contents.
    if (count == rows_.size()) rows_.push_back(blankRow_);
    rows_[count].position = position;
    if (!Fits(static_cast<int>(count) + 1)) break;
    position += rows_[count].Height();
  }
  rows_.resize(count);
}

// Existing cells keep their pitch, and blanks of the page's pitch fill what is left. With 1 inch
// of width, five cells changed from 10 to 5 per inch use all 10000 units, so the other five are
// dropped.
void ReportPage::RefitCells(ReportRow& row) const {
  const ReportCell blank{static_cast<int16_t>(cpi_)};
  int64_t end = 0;
  size_t count = 0;
  for (; count < kMostRowsOrCells; ++count) {
    if (count == row.cells.size()) row.cells.push_back(blank);
    end += Cell_Units(row.cells[count].cpi);
    if (!Is_Within(end, row.usableWidth)) break;
  }
  row.cells.resize(count, blank);
}

Reservation ReportPage::ReserveRows(const TextStyle* style, const CellRange& range,
                                    double keptFree) {
  // Also guards ApplyLineMetrics, which reads the first row's position without a check.
  if (!Fits(range.firstRow, keptFree)) return Reservation::NoRoom;
  const bool setsMetrics = style && (style->lpi.perInch != 0 || style->layout.lineSpacing > 0);
  if (setsMetrics && !ApplyLineMetrics(*style, range, keptFree)) return Reservation::NoRoom;
  // Tested after the line metrics, since these can change how many rows the page has.
  if (!Fits(range.lastRow, keptFree)) return Reservation::NoRoom;
  return ApplyCellPitch(style, range) ? Reservation::Made : Reservation::NoRoomForPitch;
}

bool ReportPage::ApplyLineMetrics(const TextStyle& style, const CellRange& range, double keptFree) {
  auto lpiOf = [&](const ReportRow& row) {
    return style.lpi.perInch != 0 ? style.lpi.perInch : row.lpi;
  };
  auto spacingOf = [&](const ReportRow& row) {
    return style.layout.lineSpacing > 0 ? style.layout.lineSpacing : row.lineSpacing;
  };
  // Measures the whole range before touching anything, so that a refusal leaves the page as it
  // was.
  double bottom = rows_[range.firstRow - 1].position + keptFree;
  for (int number = range.firstRow; number <= range.lastRow; ++number) {
    // A closer line pitch can make room for rows that do not exist yet. On 10 inches at 6 per inch
    // there are 60 rows, but rows 58 to 61 at 8 per inch end at 57/6 + 4/8 = 10 and fit.
    const ReportRow& row = number <= RowCount() ? rows_[number - 1] : blankRow_;
    bottom += static_cast<double>(spacingOf(row)) / lpiOf(row);
  }
  if (usableLength_ <= bottom - kTolerance) return false;

  rows_.resize(std::max(RowCount(), range.lastRow), blankRow_);
  for (int number = range.firstRow; number <= range.lastRow; ++number) {
    ReportRow& row = rows_[number - 1];
    row.lpi = lpiOf(row);
    row.lineSpacing = spacingOf(row);
    if (style.lpi.perInch != 0) row.texts = style.lpi.texts;
  }
  // Moves the rows below the range to their new positions.
  RefitRows();
  return true;
}

bool ReportPage::ApplyCellPitch(const TextStyle* style, const CellRange& range) {
  if (range.firstColumn < 1) return false;
  for (int number = range.firstRow; number <= range.lastRow; ++number) {
    if (!Fits(number)) return false;
    ReportRow& row = rows_[number - 1];
    // Indents come first: they change the width, and so the number of cells that the checks below
    // count.
    if (style != nullptr) ChangeIndents(row, style->layout);
    // ChangePitch needs the first column to exist, as it reads that cell and those before it.
    if (ColumnCount(number) < range.firstColumn) return false;
    const bool setsPitch = style != nullptr && style->cpi.perInch != 0;
    if (setsPitch && !ChangePitch(row, style->cpi, range.firstColumn, range.lastColumn)) {
      return false;
    }
    if (ColumnCount(number) < range.lastColumn) return false;
  }
  return true;
}

// Both changes count towards the right, and neither gives back more than its indent.
void ReportPage::ChangeIndents(ReportRow& row, const Layout& style) const {
  if (style.left == 0 && style.right == 0) return;
  // With an indent of 2, a left change of -3 gives back only 2. A right change of 4 against a
  // right indent of 6 leaves 2 and widens the row by 4 characters of the page's pitch.
  const int takenLeft = std::max(style.left, -std::max(row.leftIndent, 0));
  const int takenRight = std::max(-style.right, -std::max(row.rightIndent, 0));
  row.leftIndent += takenLeft;
  row.rightIndent += takenRight;
  row.usableWidth -= static_cast<double>(takenLeft + takenRight) / cpi_;
  RefitCells(row);
}

bool ReportPage::ChangePitch(ReportRow& row, const Pitch& pitch, int firstColumn,
                             int lastColumn) const {
  // The cells before the range keep their pitch, and the range is measured at the new one. If it
  // does not fit, the row stays unchanged.
  int64_t end = int64_t{lastColumn - firstColumn + 1} * Cell_Units(pitch.perInch);
  for (const ReportCell& cell : std::span(row.cells).first(firstColumn - 1)) {
    end += Cell_Units(cell.cpi);
  }
  if (!Is_Within(end, row.usableWidth)) return false;

  // A narrower pitch may reach beyond the present cells: 120 columns at 15 per inch fit in 8
  // inches, where 10 per inch gave 80.
  row.cells.resize(std::max<size_t>(row.cells.size(), lastColumn), {static_cast<int16_t>(cpi_)});
  // Both pitches must be read before the loop overwrites them. The first cell's old pitch is
  // switched off ahead of the new one, and the last cell's old pitch is switched on again behind
  // it.
  const Switch before = Resolve_Pitch(row.cells[firstColumn - 1].cpi, model_).texts;
  const Switch after = Resolve_Pitch(row.cells[lastColumn - 1].cpi, model_).texts;
  row.controls[firstColumn].on += before.off + pitch.texts.on;
  row.controls[lastColumn].off += pitch.texts.off + after.on;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    row.cells[column - 1].cpi = static_cast<int16_t>(pitch.perInch);
  }
  RefitCells(row);
  return true;
}

void ReportPage::AddControl(int row, int column, CellEdge edge, std::string_view text) {
  if (text.empty() || rows_.empty()) return;
  row = std::clamp(row, 1, RowCount());
  // Taking the maximum last gives column 1 for a row without cells, where std::clamp would get a
  // range turned round.
  Switch& control = rows_[row - 1].controls[std::max(std::min(column, ColumnCount(row)), 1)];
  (edge == CellEdge::Start ? control.on : control.off) += text;
}

// Row and columns must exist, as after an ApplyCellPitch that returned true for them. Zero
// characters become blanks.
void ReportPage::PutText(int row, int column, std::string_view text, Escaping escaping) {
  for (const char character : text) {
    ReportCell& cell = rows_[row - 1].cells[column++ - 1];
    cell.character = character != '\0' ? character : ' ';
    cell.escaping = escaping;
  }
  AdvanceTo(row);
}

void ReportPage::Emit(PageOutput& output) {
  output.WriteControl(pageTexts_.on);
  for (int line = 0; line < topMargin_; ++line) output.WriteText(kMarginLine);
  // Only the first row's line pitch is switched on here; EndRow sees to the changes between rows.
  if (!rows_.empty()) output.WriteControl(rows_.front().texts.on);
  for (size_t i = 0; i < rows_.size(); ++i) {
    EmitCells(rows_[i], output);
    EndRow(rows_[i], i + 1 < rows_.size() ? &rows_[i + 1] : nullptr, output);
  }
  for (int line = 0; line < bottomMargin_; ++line) output.WriteText(kMarginLine);
  output.WriteControl(pageTexts_.off);
  output.EndPage();

  // Clearing before the refit makes all rows copies of blankRow_, so pitches, indents and controls
  // of this page do not carry over.
  rows_.clear();
  RefitRows();
  currentLine_ = 0;
  ++number_;
}

void ReportPage::EmitCells(const ReportRow& row, PageOutput& output) const {
  output.WriteText(std::string(std::max(row.leftIndent, 0), ' '));
  std::string text;
  // Text collected so far has to go out ahead of a control, or the printer would apply the control
  // too early. Empty controls do not split the text.
  auto writeControl = [&](std::string_view control) {
    if (control.empty()) return;
    output.WriteText(std::exchange(text, {}));
    output.WriteControl(control);
  };
  int column = 0;
  for (const ReportCell& cell : row.cells) {
    const auto control = row.controls.find(++column);
    if (control != row.controls.end()) writeControl(control->second.on);
    const std::string_view character(&cell.character, 1);
    text += cell.escaping == Escaping::Markup ? Escape_Markup(character) : std::string(character);
    if (control != row.controls.end()) writeControl(control->second.off);
  }
  output.WriteText(text);
}

void ReportPage::EndRow(const ReportRow& row, const ReportRow* next, PageOutput& output) const {
  for (int line = 1; line < row.lineSpacing; ++line) {
    const double lineEnd = row.position + static_cast<double>(line) / row.lpi;
    if (next != nullptr || lineEnd < usableLength_ - kTolerance) output.WriteText(kRowEnd);
  }
  if (next == nullptr) return output.WriteControl(row.texts.off);
  // A line spacing that goes on is not switched off and on again.
  const bool sameTexts = row.texts.on == next->texts.on && row.texts.off == next->texts.off;
  if (!sameTexts && row.texts.off != next->texts.on) {
    output.WriteControl(row.texts.off);
    output.WriteControl(next->texts.on);
  }
  output.WriteText(kRowEnd);
}

}  // namespace kiv::rz
