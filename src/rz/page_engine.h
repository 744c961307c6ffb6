// Lays a report out on character pages, for a printer or as an HTML page.
#pragma once

#include <optional>

#include "rz/common/group_levels.h"
#include "rz/common/report_engine.h"
#include "rz/common/report_object.h"
#include "rz/html/html_page.h"
#include "rz/pages/report_page.h"

namespace kiv::rz {

class PageEngine : public ReportEngine {
 public:
  // With `html` nothing goes to the printer.
  PageEngine(const ObjectDef& report, const PrinterEntry& printer, HtmlPage* html);

  // Runs the report. False, with nothing printed, when the page has no room at all.
  bool Run();

  ControlCode RunBand(const ObjectDef& object) override;
  ControlCode Place(const ObjectDef& object) override;
  int PageNumber() const override { return page_ ? page_->Number() : 0; }

  // A page that follows a browser's request must stay on the record that it names.
  bool IgnoresNextRecord() const { return html_ != nullptr && !html_->IsFresh(); }

 private:
  struct BlockRows;

  // page_engine.cpp: pages and their bands
  const TextStyle* StyleOf(const ObjectDef& object);
  void RunPages();
  void MeasureFeet();
  bool RunBandsOfKind(ReportObjectKind kind);
  void PrintTitleBands();
  void PrintFootBands(bool isLastPage);
  void BreakPage();

  // placing.cpp: areas and fields
  void Position(const ObjectDef& object);
  bool Reserve(const TextStyle* style, const CellRange& range, double keptFree);
  void PlaceArea(const ObjectDef& area);
  void PlaceField(const ObjectDef& field);
  void Surround(const CellRange& range, const Switch& texts);
  void ReportNoRoom(std::string_view name);

  // record_block.cpp
  ControlCode RenderRecordBlock(const ObjectDef& block);
  bool ReserveRecord(BlockRows& rows);
  ControlCode RenderRecord(BlockRows& rows, const Switch& texts);
  void RenderRecords(BlockRows& rows, GroupLevels& levels);
  void RenderTable(BlockRows& rows, bool hasRecords);
  void KeepRoomForLastFeet();

  const ObjectDef& report_;
  const PrinterEntry& printer_;
  const PrinterModel* model_;
  HtmlPage* html_;
  std::vector<ObjectPtr> bands_;
  PageFormat format_;
  // Holding the objects that have no style spares a search for each of their rows.
  std::map<std::pair<ObjectId, const ObjectDef*>, std::optional<TextStyle>> styles_;
  std::optional<ReportPage> page_;
  PageOutput* output_ = nullptr;

  double pageFootHeight_ = 0;
  double lastFootHeight_ = 0;
  int previousRow_ = 0;  // of the last object positioned, and the column after it
  int previousEnd_ = 0;
  bool inBlock_ = false;
  bool blockHasRun_ = false;
  bool inPageBreak_ = false;
  bool noRoomReported_ = false;
};

}  // namespace kiv::rz
