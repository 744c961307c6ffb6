// The page engine: where areas and fields go, and what they leave in the page's cells.
#include "qz/base/trace_position.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/fields/field_display.h"
#include "qz/interpreter/object_position.h"
#include "rz/band_walk.h"
#include "rz/page_engine.h"

namespace kiv::rz {
namespace {

using enum ReportObjectKind;

// Of ObjectAttr::placeFlags.
constexpr uint16_t kColumnAfterPrevious = 0x01;
constexpr uint16_t kAbsoluteColumn = 0x02;
constexpr uint16_t kRowFromPrevious = 0x04;
constexpr uint16_t kAbsoluteRow = 0x08;
// The width then holds an end column on the page. Position makes it a width: end column 20 for an
// object at column 5 becomes 15, which is cells 5 to 19.
constexpr uint16_t kWidthIsEndColumn = 0x40;
constexpr uint16_t kHeightIsEndRow = 0x80;

void Shift(int16_t& coordinate, int distance) {
  coordinate = static_cast<int16_t>(coordinate + distance);
}

}  // namespace

ControlCode PageEngine::Place(const ObjectDef& object) {
  if (Is_Record_Block(object) && !inBlock_) return RenderRecordBlock(object);
  if (object.objectClass != ObjectClass::Container && !object.IsItem()) return ControlCode::GoOn;
  // Position adds to the resolved coordinates in place, so it may run only once after each
  // Resolve_Position; a second run would shift the object again.
  Resolve_Position(Run_Time_State(object).attr);
  Position(object);
  if (object.IsItem()) {
    PlaceField(object);
  } else if (!Is_Record_Block(object)) {
    PlaceArea(object);
  }
  return ControlCode::GoOn;
}

void PageEngine::Position(const ObjectDef& object) {
  ObjectAttr& attr = Run_Time_State(object).attr;
  const ObjectDef* enclosing = Current_Report_Object();
  if (enclosing == &object) enclosing = nullptr;
  const uint16_t flags = attr.placeFlags;
  if ((flags & kAbsoluteColumn) != 0 && (flags & kAbsoluteRow) != 0) return;

  const int columnRule = flags & (kColumnAfterPrevious | kAbsoluteColumn);
  if (columnRule == kColumnAfterPrevious) {
    // previousEnd_ is the first column behind the previous object. After one at column 5 with
    // width 10 it is 15, so column 0 adjoins it and column 1 leaves one blank cell.
    Shift(attr.resolvedColumn, previousEnd_);
  } else if (columnRule != kAbsoluteColumn && enclosing != nullptr) {
    // Column 1 is the enclosing object's own first column: column 3 inside an object at column 10
    // becomes 12.
    Shift(attr.resolvedColumn, enclosing->attr.resolvedColumn - 1);
  }
  // Objects at an absolute row leave previousRow_ and previousEnd_ as they are, so the next
  // relative object still refers to the one before them.
  if ((flags & kAbsoluteRow) != 0) return;

  if ((flags & kRowFromPrevious) != 0) {
    Shift(attr.resolvedRow, previousRow_);
  } else if (enclosing != nullptr) {
    Shift(attr.resolvedRow, enclosing->attr.resolvedRow - 1);
  } else if (Is_Record_Block(object) && inBlock_) {
    attr.resolvedRow = static_cast<int16_t>(page_->CurrentLine() + Rows_Per_Record(object));
  } else {
    // Row 1 is the one below the last row used: with 12 rows used it becomes 13.
    Shift(attr.resolvedRow, page_->CurrentLine());
  }
  if ((flags & kWidthIsEndColumn) != 0) Shift(attr.resolvedWidth, -attr.resolvedColumn);
  if ((flags & kHeightIsEndRow) != 0) Shift(attr.resolvedHeight, -attr.resolvedRow);
  previousRow_ = attr.resolvedRow;
  previousEnd_ = attr.resolvedColumn + attr.resolvedWidth;
}

bool PageEngine::Reserve(const TextStyle* style, const CellRange& range, double keptFree) {
  const Reservation outcome = page_->ReserveRows(style, range, keptFree);
  if (outcome == Reservation::NoRoomForPitch) ReportNoRoom("Por cambio de cpi");
  // Too little width is reported but still counts as reserved; only a lack of rows makes PlaceArea
  // break the page.
  return outcome != Reservation::NoRoom;
}

void PageEngine::PlaceArea(const ObjectDef& area) {
  ObjectAttr& attr = Run_Time_State(area).attr;
  const TextStyle* style = StyleOf(area);
  const int before = style != nullptr ? std::max(style->layout.top, 0) : 0;
  const int after = style != nullptr ? std::max(style->layout.bottom, 0) : 0;
  // Page feet may use the space at the bottom that all other areas have to leave for them.
  const double keptFree = Kind_Is_In(area, Foot, LastPageFoot) ? 0 : pageFootHeight_;
  // A function, because the range must be worked out again when a page break changes the row.
  // Height 2 with one line before and one after takes 4 rows.
  auto cells = [&] {
    const int height = std::max(attr.resolvedHeight + before + after, 1);
    return CellRange{attr.resolvedRow, attr.resolvedRow + height - 1, attr.resolvedColumn,
                     attr.resolvedColumn + std::max<int>(attr.resolvedWidth, 1) - 1};
  };

  // Reserve stands first so that it also runs in HTML mode, where the area is placed even if it
  // does not fit.
  bool fits = Reserve(style, cells(), keptFree) || html_ != nullptr;
  if (!fits && (IsBreaking() || Kind_Of(area) == Foot || Kind_Of(area) == LastPageFoot)) {
    BreakPage();
    // The row found for the old page has no meaning on the new one, so the area follows whatever
    // has been used there.
    attr.resolvedRow = static_cast<int16_t>(page_->CurrentLine() + 1);
    fits = Reserve(style, cells(), keptFree);
  }
  if (!fits) return ReportNoRoom(Kind_Name(area));

  CellRange range = cells();
  if (html_ != nullptr) {
    if (Kind_Of(area) < Literal) html_->StartRadioGroup();
    ++range.lastColumn;  // the closing tag follows those of the area's last item
    Surround(range, html_->AreaTags(area, *style));
  } else if (style != nullptr) {
    Surround(range, style->around);
  }
  // Counts the space after the area as used, so that the next area starts below it.
  page_->AdvanceTo(range.lastRow);
  // The area's contents start below the space before it.
  Shift(attr.resolvedRow, before);
}

void PageEngine::PlaceField(const ObjectDef& field) {
  const TextStyle* style = StyleOf(field);
  CellContent content;
  if (html_ != nullptr) {
    content = html_->Render(field, *style);
  } else {
    const FieldText shown = Get_Text(field);
    content.text = shown.text.substr(0, shown.length);
    if (content.text.empty()) return;
    if (style != nullptr) content.around = style->around;
  }
  const int row = field.attr.resolvedRow;
  const int column = field.attr.resolvedColumn;
  // Empty HTML content still takes one cell, which its surrounding texts need.
  const int length = std::max(static_cast<int>(content.text.size()), 1);
  const CellRange range{row, row, column, column + length - 1};
  // Changes indents and pitch but not the line metrics. It has to succeed before PutText, which
  // does not check its cells.
  if (!page_->ApplyCellPitch(style, range)) return ReportNoRoom(content.text);
  Surround(range, content.around);
  page_->PutText(row, column, content.text, content.escaping);
}

void PageEngine::Surround(const CellRange& range, const Switch& texts) {
  // AddControl appends, so of two objects that start in the same cell, the one placed first has
  // the outer opening text.
  page_->AddControl(range.firstRow, range.firstColumn, CellEdge::Start, texts.on);
  page_->AddControl(range.lastRow, range.lastColumn, CellEdge::End, texts.off);
}

void PageEngine::ReportNoRoom(std::string_view name) {
  // Only the first call since the flag was last clear raises an error.
  if (std::exchange(noRoomReported_, true)) return;
  Set_Error_Object_Name(name);
  Raise_Runtime_Error(RuntimeError::DoesNotFitPage);
}

}  // namespace kiv::rz
