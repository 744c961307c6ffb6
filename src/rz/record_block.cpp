// The page engine: blocks, which repeat their children for each record of a view.
#include <limits>

#include "qz/interpreter/bound_files.h"
#include "qz/interpreter/walks.h"
#include "rz/common/kept_place.h"
#include "rz/html/tags.h"
#include "rz/page_engine.h"

namespace kiv::rz {

// Where the next record goes.
struct PageEngine::BlockRows {
  const ObjectDef& block;
  const TextStyle* style;
  int firstColumn;
  int lastColumn;
  // Moves down as records are placed; Cells() follows it.
  int firstRow;
  // Set by RenderRecord, and decides what the whole block answers.
  bool recordWasSkipped = false;

  CellRange Cells() const {
    // Both ends are inclusive: three rows from row 10 are rows 10 to 12.
    return {firstRow, firstRow + Rows_Per_Record(block) - 1, firstColumn, lastColumn};
  }
};

namespace {

constexpr int kAllRecords = std::numeric_limits<int>::max();

// The block's height also holds the row of titles.
int Records_On_Html_Page(const ObjectDef& block) {
  // With a height of 20 and two rows per record, 9 records remain.
  return block.attr.height / Rows_Per_Record(block) - 1;
}

bool Ends_Block(ControlCode result) {
  return result == ControlCode::Unable || result == ControlCode::Finish;
}

}  // namespace

// Printing walks the view from its first record and then restores the place it had. An HTML page
// starts at the view's current record instead, and leaves the view where the page ended, so the
// next page can go on from there.
ControlCode PageEngine::RenderRecordBlock(const ObjectDef& block) {
  ObjectAttr& attr = Run_Time_State(block).attr;
  attr.Resolve();
  Position(block);
  BlockRows rows{block, StyleOf(block), attr.resolvedColumn,
                 attr.resolvedColumn + std::max<int>(attr.resolvedWidth, 1) - 1, attr.resolvedRow};
  GroupLevels levels(*this, block);
  const FileNumber file = block.container.boundFile;
  const ViewNumber view = block.container.boundView;
  const RuntimeError openError =
      file != 0 ? Open_View_Or_Group(file, view).error : RuntimeError::FileWithoutView;
  if (file != 0) Raise_Runtime_Error(openError);
  const bool isOpen = !Failed(openError);

  inBlock_ = blockHasRun_ = true;
  if (html_ == nullptr) {
    KeptPlace place(isOpen ? file : 0, view);
    if (isOpen && Walk_Goes_On(Read_First(file, view))) RenderRecords(rows, levels);
    place.Restore();
  } else {
    const ObjectDef* outerSource = html_->SetRecordSource(&block);
    const bool hasRecords = isOpen && Walk_Goes_On(Reread_Record(file, view));
    // Without group levels the table appears even when there are no records, with its titles
    // alone. With levels, nothing is drawn then.
    if (levels.Count() == 0) {
      RenderTable(rows, hasRecords);
    } else if (hasRecords) {
      RenderRecords(rows, levels);
    }
    html_->SetRecordSource(outerSource);
  }
  inBlock_ = false;

  if (isOpen) {
    Close_View_Or_Group(file, view, html_ ? Deactivation::KeepPlace : Deactivation::Normal);
  }
  return rows.recordWasSkipped ? ControlCode::NextRecord : ControlCode::Unable;
}

// Makes room for one record, if need be after one page break. When a new page has no room either,
// the problem is reported, and false makes the callers stop instead of breaking pages forever.
bool PageEngine::ReserveRecord(BlockRows& rows) {
  if (Reserve(rows.style, rows.Cells(), pageFootHeight_)) return true;
  BreakPage();
  // On the new page the block starts at its own row below the lines already used: row 3 after 4
  // lines gives row 7, with the current line set to 6.
  rows.firstRow = rows.block.attr.row + page_->CurrentLine();
  page_->SetCurrentLine(rows.firstRow - 1);
  if (Reserve(rows.style, rows.Cells(), pageFootHeight_)) return true;
  ReportNoRoom(Kind_Name(rows.block));
  return false;
}

// Fills the reserved rows from the first record, from the current one on, that is not skipped.
ControlCode PageEngine::RenderRecord(BlockRows& rows, const Switch& texts) {
  const CellRange cells = rows.Cells();
  page_->AddControl(cells.firstRow, cells.firstColumn, CellEdge::Start, texts.on);
  ControlCode result = RunBand(rows.block);
  while (result == ControlCode::NextRecord) {
    // The next record is tried in the same rows, so skipped records leave no gap.
    rows.recordWasSkipped = true;
    // When the view ends here, result is still NextRecord, which is turned into Unable below and
    // ends the block.
    if (!Walk_To_Next_Bound(rows.block)) break;
    result = RunBand(rows.block);
  }
  // Even after nothing but skipped records: what the prefix has switched on must not stay on.
  page_->AddControl(cells.lastRow, cells.lastColumn, CellEdge::End, texts.off);
  // The rows stay unused: the current line has not moved.
  if (result == ControlCode::NextRecord) return ControlCode::Unable;
  HoldRecord();
  page_->AdvanceTo(cells.lastRow);
  rows.firstRow = page_->CurrentLine() + 1;
  return result;
}

void PageEngine::RenderRecords(BlockRows& rows, GroupLevels& levels) {
  const Switch texts = rows.style != nullptr ? rows.style->around : Switch{};
  int recordsLeft = html_ != nullptr ? Records_On_Html_Page(rows.block) : kAllRecords;
  page_->SetCurrentLine(rows.firstRow - 1);
  do {
    levels.Step();
    // Taken after Step, which may have moved the current line.
    rows.firstRow = page_->CurrentLine() + 1;
    // At the limit the view already stands on the first record that did not fit, where the next
    // HTML page begins. The break still passes through levels.Finish.
    if (recordsLeft-- <= 0 || !ReserveRecord(rows)) break;
  } while (!Ends_Block(RenderRecord(rows, texts)) && Walk_To_Next_Bound(rows.block));
  levels.Finish();
  KeepRoomForLastFeet();
}

// The table starts at the view's current record, and leaves the view on the first that it lacks.
void PageEngine::RenderTable(BlockRows& rows, bool hasRecords) {
  const Switch table = Table_Tags(rows.block, *rows.style);
  page_->SetCurrentLine(rows.firstRow - 1);
  if (!ReserveRecord(rows)) return;
  // Follows ReserveRecord, since a page break there changes the first row.
  page_->AddControl(rows.firstRow, rows.firstColumn, CellEdge::Start, table.on);
  html_->SetTableMode(TableMode::HeaderRow);
  // Draws the row of titles. The view is not advanced afterwards, so the record used here comes
  // again as the first row of data.
  bool goesOn = !Ends_Block(RenderRecord(rows, Row_Tags())) && hasRecords;
  html_->SetTableMode(TableMode::DataRows);
  for (int left = Records_On_Html_Page(rows.block); goesOn && left > 0; --left) {
    // The walk comes last, after a record that was drawn, so a record without room stays current.
    goesOn = ReserveRecord(rows) && !Ends_Block(RenderRecord(rows, Row_Tags())) &&
             Walk_To_Next_Bound(rows.block);
  }
  html_->SetTableMode(TableMode::None);
  page_->AddControl(page_->CurrentLine(), rows.lastColumn, CellEdge::End, table.off);
  if (hasRecords) KeepRoomForLastFeet();
}

void PageEngine::KeepRoomForLastFeet() {
  // Moves to a new page now if the last foot would not fit below the block.
  if (!page_->Fits(page_->CurrentLine() + 1, lastFootHeight_)) BreakPage();
}

}  // namespace kiv::rz
