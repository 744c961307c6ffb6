// A page of characters, in which each row has its own lines per inch and each cell its own
// characters per inch. Rows and columns count from 1; lengths are inches.
#pragma once

#include <map>
#include <vector>

#include "rz/pages/styles.h"

namespace kiv::rz {

class PageOutput {
 public:
  virtual ~PageOutput() = default;
  virtual void WriteText(std::string_view text) = 0;
  virtual void WriteControl(std::string_view text) = 0;
  virtual void EndPage() = 0;
};

struct CellRange {
  int firstRow;
  int lastRow;
  int firstColumn;
  int lastColumn;
};

enum class CellEdge { Start, End };
enum class Escaping : bool { None, Markup };
enum class Reservation { Made, NoRoom, NoRoomForPitch };

class ReportPage {
 public:
  // The report's own style, which may be null like the model, changes the whole page.
  ReportPage(const PageFormat& format, const TextStyle* style, const PrinterModel* model);

  bool HasRoom() const { return !rows_.empty() && !blankRow_.cells.empty(); }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ColumnCount(int row) const { return static_cast<int>(rows_[row - 1].cells.size()); }
  int Number() const { return number_; }
  // What prepares the printer for the report, and what resets it afterwards.
  const Switch& PrinterTexts() const { return printerTexts_; }

  // The last row used so far; 0 on a fresh page.
  int CurrentLine() const { return currentLine_; }
  void SetCurrentLine(int line) { currentLine_ = line; }
  void AdvanceTo(int line) { currentLine_ = std::max(currentLine_, line); }

  // What that many rows of the style take, with its space before and after.
  double HeightOf(int rows, const TextStyle* style) const;
  // Whether the row exists and ends that far above the bottom.
  bool Fits(int row, double keptFree = 0) const;

  // Gives the rows the style's line metrics and the cells its pitch.
  Reservation ReserveRows(const TextStyle* style, const CellRange& range, double keptFree);
  // Only the pitch. False when a row is missing or too short.
  bool ApplyCellPitch(const TextStyle* style, const CellRange& range);

  // A cell outside the page stands for the nearest one.
  void AddControl(int row, int column, CellEdge edge, std::string_view text);
  // Into cells that have been reserved.
  void PutText(int row, int column, std::string_view text, Escaping escaping);

  // Writes the page and starts the next.
  void Emit(PageOutput& output);

 private:
  struct ReportCell {
    int16_t cpi;
    char character = ' ';
    Escaping escaping = Escaping::None;
  };

  struct ReportRow {
    double position = 0;
    double usableWidth = 0;
    int leftIndent = 0;
    int rightIndent = 0;
    int lpi = kDefaultLpi;
    int lineSpacing = 1;
    Switch texts;
    std::vector<ReportCell> cells;
    std::map<int, Switch> controls;  // by column

    double Height() const { return static_cast<double>(lineSpacing) / lpi; }
  };

  void RefitRows();
  void RefitCells(ReportRow& row) const;
  bool ApplyLineMetrics(const TextStyle& style, const CellRange& range, double keptFree);
  void ChangeIndents(ReportRow& row, const Layout& style) const;
  bool ChangePitch(ReportRow& row, const Pitch& pitch, int firstColumn, int lastColumn) const;
  void EmitCells(const ReportRow& row, PageOutput& output) const;
  void EndRow(const ReportRow& row, const ReportRow* next, PageOutput& output) const;

  const PrinterModel* model_;
  double usableLength_ = 0;
  int topMargin_ = 0;
  int bottomMargin_ = 0;
  int cpi_ = kDefaultCpi;
  Switch printerTexts_;
  Switch pageTexts_;
  ReportRow blankRow_;
  std::vector<ReportRow> rows_;
  int number_ = 1;
  int currentLine_ = 0;
};

}  // namespace kiv::rz
