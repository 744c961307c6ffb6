/*
 * Runs a report from its first page to its last, sending it to a print job or an HTML page through
 * one output interface. Run prepares the page, the bound file and the output, and RunPages then
 * repeats titles, bodies and feet, emitting a page at each pass. BreakPage does the same change of
 * page in the midst of a pass, and needs the output that Run has set.
 */
#include "rz/page_engine.h"

#include "qz/interpreter/bound_files.h"
#include "qz/interpreter/walks.h"
#include "rz/band_walk.h"
#include "rz/common/kept_place.h"
#include "rz/printing/print_jobs.h"
#include "rz/printing/spooler.h"

namespace kiv::rz {
namespace {

using enum ReportObjectKind;

class PrinterOutput : public PageOutput {
 public:
  PrinterOutput(const PrinterEntry& printer, bool landscape) : job_(printer, landscape) {
    if (printer.model) job_.WriteControl(printer.model->startText);
  }

  void WriteText(std::string_view text) override { job_.Write(text); }
  void WriteControl(std::string_view text) override { job_.WriteControl(text); }
  void EndPage() override { job_.Flush(); }

 private:
  PrintJob job_;
};

}  // namespace

// A browser must not get the printer's escapes, so a page for one has no model.
PageEngine::PageEngine(const ObjectDef& report, const PrinterEntry& printer, HtmlPage* html)
    : report_(report),
      printer_(printer),
      model_(printer.model && html == nullptr ? &*printer.model : nullptr),
      html_(html),
      bands_(Report_Bands(report)),
      format_(Page_Format_For(report)) {
  if (format_.length != 0) return;
  format_.length = printer.isDevice || html != nullptr ? kDefaultPaperLength
                                                       : Printer_Paper_Length(printer.device);
}

bool PageEngine::Run() {
  const TextStyle* style = StyleOf(report_);
  // The bound file is not open yet, so this way out has nothing to close.
  if (!page_.emplace(format_, style, model_).HasRoom()) return false;

  const bool isBound = Open_Bound_File(Run_Time_State(report_));
  KeptPlace place(isBound ? report_.container.boundFile : 0, report_.container.boundView);
  if (isBound && !IgnoresNextRecord()) Walk_Goes_On(Read_First_Bound(report_));

  // Declared out here because output_ points to it until the pages are done; for HTML it stays
  // empty and no print job is made.
  std::optional<PrinterOutput> printerOutput;
  if (html_ != nullptr) {
    html_->Open(report_, *style);
    output_ = html_;
  } else {
    output_ = &printerOutput.emplace(printer_, format_.IsLandscape());
  }
  output_->WriteControl(page_->PrinterTexts().on);
  if (!bands_.empty()) RunPages();
  output_->WriteControl(page_->PrinterTexts().off);
  if (html_ != nullptr) html_->Close();
  output_ = nullptr;

  if (!blockHasRun_) place.Restore();
  Close_Bound_File(Run_Time_State(report_));
  return true;
}

ControlCode PageEngine::RunBand(const ObjectDef& object) { return Run_Band_Phase(object); }

const TextStyle* PageEngine::StyleOf(const ObjectDef& object) {
  const auto [entry, isNew] = styles_.try_emplace({object.id, &object});
  if (isNew) {
    const Layout* layout = Object_Text_Style(object, format_, html_ != nullptr);
    entry->second = layout ? std::optional(Apply_Model_To_Style(*layout, model_)) : std::nullopt;
  }
  // The map never moves its entries, so this pointer stays good while styles of other objects are
  // added.
  return entry->second ? &*entry->second : nullptr;
}

// Each pass is the page of one record of the report's own view; blocks break pages themselves.
void PageEngine::RunPages() {
  MeasureFeet();
  Set_Report_Mode(html_ != nullptr ? ReportMode::Html : ReportMode::Running);
  ControlCode result = ControlCode::None;
  bool isLastPage = false;
  while (!isLastPage && result < ControlCode::Unable) {
    PrintTitleBands();
    for (const ObjectPtr& band : bands_) {
      // Titles and feet have their own methods; this loop runs the bodies and the objects outside
      // that range of kinds.
      const bool isBody = Kind_Of(*band) == Body || !Kind_Is_In(*band, Title, LastPageFoot);
      if (isBody) result = RunBand(*band);
    }
    if (report_.container.boundFile != 0) HoldRecord();
    // The walk comes before the feet because it tells whether this page is the last. Once a block
    // has run, the test stops there and the report's own view is not moved on.
    isLastPage = blockHasRun_ || !Walk_To_Next_Bound(report_) || result == ControlCode::Unable;
    PrintFootBands(isLastPage);
    page_->Emit(*output_);
    ReleaseRecords();
  }
}

void PageEngine::MeasureFeet() {
  for (const ObjectPtr& band : bands_) {
    if (!Kind_Is_In(*band, Foot, LastPageFoot)) continue;
    // A Foot and a LastPageFoot both go on the last page, so their heights add up in one sum.
    const double height = page_->HeightOf(band->attr.height, StyleOf(*band));
    (Kind_Of(*band) == PageFoot ? pageFootHeight_ : lastFootHeight_) += height;
  }
}

// False when the report has none.
bool PageEngine::RunBandsOfKind(ReportObjectKind kind) {
  bool found = false;
  for (const ObjectPtr& band : bands_) {
    if (Kind_Of(*band) != kind) continue;
    found = true;
    if (RunBand(*band) >= ControlCode::Unable) break;
  }
  return found;
}

void PageEngine::PrintTitleBands() {
  if (page_->Number() == 1) {
    RunBandsOfKind(Title);
    // A first page title takes the place of the ordinary page title, which is used on page 1 only
    // when the report has no such band.
    if (RunBandsOfKind(FirstPageTitle)) return;
  }
  RunBandsOfKind(PageTitle);
}

void PageEngine::PrintFootBands(bool isLastPage) {
  if (isLastPage) {
    RunBandsOfKind(Foot);
    if (RunBandsOfKind(LastPageFoot)) return;
  }
  RunBandsOfKind(PageFoot);
}

void PageEngine::BreakPage() {
  // The foot and title bands that run below could ask for a break themselves; the flag makes such
  // a nested call return at once.
  if (std::exchange(inPageBreak_, true)) return;
  const bool wasBreaking = IsBreaking();
  SetBreaking(false);
  RunBandsOfKind(PageFoot);
  page_->Emit(*output_);
  ReleaseRecords();
  PrintTitleBands();
  SetBreaking(wasBreaking);
  inPageBreak_ = false;
}

}  // namespace kiv::rz
