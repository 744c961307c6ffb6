/*
 * Walks a report's bands once, writes what they display into CSV files with a description of the
 * columns, and queues a generator job for them. Run_Report_Generator makes the work folder, lets
 * GeneratorRun fill it, and starts the job only if every file was written. Within a run, data_
 * points to the band being filled, and RenderItem adds cells to its row or, in group mode, to
 * groupRow_. Blocks write one row for each record, while titles and feet gather into a single row
 * that is written at the end.
 */
#include "rz/generator/generator_run.h"

#include <fmt/format.h>

#include <algorithm>

#include "db/isam/commit.h"
#include "qz/base/language.h"
#include "qz/base/oem_text.h"
#include "qz/base/text_compare.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/bound_files.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/fields/field_display.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/settings.h"
#include "qz/interpreter/walks.h"
#include "qz/program/object_registry.h"
#include "rz/common/group_levels.h"
#include "rz/common/kept_place.h"
#include "rz/common/report_host.h"
#include "rz/generator/generator_jobs.h"

namespace kiv::rz {
namespace {

using enum ReportObjectKind;

constexpr size_t kLongestDestination = 511;

// A kind that is not listed gets no file, but its band is still walked, so the procedures of its
// items run.
const std::map<ReportObjectKind, std::string_view> kFileSuffixes{
    {Title, "T"}, {PageTitle, "TP"}, {FirstPageTitle, "TPP"}, {Body, "C"},
    {Foot, "P"},  {PageFoot, "PP"},  {LastPageFoot, "PPU"},   {Block, "B"}};

constexpr LocalText kFileNotWritten{"No se pudo escribir el archivo {} del reporte: {}",
                                    "The report's file {} could not be written: {}",
                                    "Não se pôde escrever o arquivo {} do relatório: {}"};

struct FileFailure {
  std::string path;
  WinError error;
};

// One data file with what goes into it.
struct BandData {
  CsvFile file;
  bool isBody = false;
  CsvRow row;
  DescriptionEntries entries;
  bool blockDone = false;  // a block inside the row has written its own rows
};

class GeneratorRun : public ReportEngine {
 public:
  explicit GeneratorRun(GeneratorJob& job) : job_(job) {}

  // The first file that could not be written, with why; none when all were.
  std::optional<FileFailure> Run(const std::vector<ObjectPtr>& bands) {
    for (const ObjectPtr& band : bands) RunTopLevel(*band);
    // Several bands of one kind may add to the same row, so it can be written only after all bands
    // have run.
    for (auto& [kind, data] : singleRowBands_) {
      description_.bands[kind] = data.entries;
      CloseWithRow(data);
    }
    if (const WinError error = Report_Write_Description(description_, job_.directory);
        Failed(error) && !failure_) {
      failure_ = {Description_Path(job_.directory), error};
    }
    return failure_;
  }

  ControlCode RunBand(const ObjectDef& object) override {
    // Starts afresh, so that the row holds the cells of this band alone when keepHead or writeFoot
    // takes it.
    groupRow_ = {};
    RenderChildren(object, 0);
    return ControlCode::GoOn;
  }

  // Nothing is laid out on pages in this run, so there is no position to advance and the page
  // number stays 0.
  ControlCode Place(const ObjectDef&) override { return ControlCode::GoOn; }
  int PageNumber() const override { return 0; }

 private:
  void RunTopLevel(const ObjectDef& band) {
    const ReportObjectKind kind = Kind_Of(band);
    const bool hasFile = kFileSuffixes.contains(kind);
    const bool isSingleRow = hasFile && kind != Body && kind != Block;
    BandData own;
    // For a single-row kind this is its entry in the map, whose address stays valid as others are
    // added. For the rest it is the local, so data_ is cleared before that goes out of scope.
    data_ = isSingleRow ? &singleRowBands_[kind] : &own;
    // The DESCR entry added next makes the list non-empty, so a second title of the same kind
    // continues in the file of the first instead of opening another.
    if (hasFile && data_->entries.empty()) data_->file = CsvFile(NextFileName(kind));
    data_->entries.push_back({.name = "DESCR",
                              .width = band.attr.width,
                              .height = band.attr.height,
                              .type = EntryType::Band});
    if (kind == Block) {
      // RenderBlock writes the rows itself, so the file is closed without a last row, unlike that
      // of a body.
      RenderBlock(band, 0);
      Close(own.file);
      description_.blocks.push_back(own.entries);
    } else if (kind == Body) {
      own.isBody = true;
      // The columns are gathered before any item runs, so RenderItem adds only values to the row
      // that starts with these names.
      WriteHeaderAhead(band);
      RenderChildren(band, 0);
      CloseWithRow(own);
      std::ranges::copy(own.entries, std::back_inserter(description_.bands[Body]));
    } else {
      RenderChildren(band, 0);
    }
    data_ = nullptr;
  }

  std::string NextFileName(ReportObjectKind kind) {
    // The first body of a report named Ventas goes to Ventas_C.csv, the second to Ventas_C_1.csv.
    const int earlier = fileCounts_[kind]++;
    return fmt::format("{}\\{}_{}{}.csv", job_.directory.path, job_.directory.name,
                       kFileSuffixes.at(kind), earlier == 0 ? "" : fmt::format("_{}", earlier));
  }

  static void WriteRow(BandData& data, const CsvRow& row) {
    // The raw string is two quotation marks, an empty value as it is written. A body row made only
    // of these becomes a row without cells; its names are not missed, as the header was written
    // ahead.
    const auto isEmpty = [](const std::string& value) { return value == R"("")"; };
    data.file.WriteRow(data.isBody && std::ranges::all_of(row.values, isEmpty) ? CsvRow{} : row);
  }

  void CloseWithRow(BandData& data) {
    if (!data.blockDone) WriteRow(data, data.row);
    Close(data.file);
  }

  void Close(CsvFile& file) {
    if (const WinError error = file.Close(); Failed(error) && !failure_)
      failure_ = {file.Path(), error};
  }

  void WriteHeaderAhead(const ObjectDef& band) {
    CaptureHeaders(band, 0);
    data_->file.WriteHeader(data_->row);
  }

  void CaptureHeaders(const ObjectDef& band, int depth) {
    if (depth > kMaxObjectDepth) return;
    for (const ObjectPtr& child : Child_Defs(band)) {
      // Nested bodies and blocks add their columns to the same header, since their cells go into
      // the same row.
      if (Kind_Of(*child) == Body || Kind_Of(*child) == Block) CaptureHeaders(*child, depth + 1);
      if (Kind_Is_In(*child, Literal, LastItem) && child->item.columnTitle) {
        Describe(*child, data_->row);
      }
    }
  }

  void Describe(const ObjectDef& item, CsvRow& row) {
    const std::string name = Oem_To_Ansi_If_Needed(Column_Title(item));
    const bool isPicture = (item.attr.lookFlags & kPictureField) != 0;
    // The picture's file is evaluated here, once for the column, and reaches the generator as a
    // COMP pair under the column's name.
    if (isPicture) job_.pictures.push_back({name, Eval_Expr_Text(item.attr.image).value});
    // A literal is as wide as its text, so Total gives 5; an item with a value operand takes the
    // width of its field.
    const int length = item.attr.HasValueOperand()
                           ? Field_Width(item)
                           : static_cast<int>(item.attr.LiteralText().size());
    row.AddName(name);
    data_->entries.push_back({.name = name,
                              .width = length,
                              .column = item.attr.column,
                              .row = item.attr.row,
                              .type = isPicture ? EntryType::Picture : EntryType::Text});
  }

  void RenderChildren(const ObjectDef& band, int depth) {
    if (depth > kMaxObjectDepth) return;
    for (const ObjectPtr& child : Child_Defs(band)) {
      if (Kind_Of(*child) == Block) {
        RenderBlock(*child, depth + 1);
      } else if (Kind_Is_In(*child, Area, LastItem)) {
        RenderItem(*child);
      } else if (Kind_Of(*child) == Report || Kind_Is_In(*child, Title, LastPageFoot)) {
        RenderChildren(*child, depth + 1);
      }
    }
  }

  void RenderItem(const ObjectDef& item) {
    // The procedures run before and after the text is taken, and also for an item without a column
    // title, which adds no cell.
    Report_Host().runItemProcedures(item, false);
    if (item.item.columnTitle) {
      const std::string value = Oem_To_Ansi_If_Needed(Get_Text(item, {.fieldPicture = true}).text);
      const bool isNumber =
          Equal_No_Case(Eval_Composite_Text(item.item.fontStyle, "-"), "numerico");
      CsvRow& row = inGroup_ ? groupRow_ : data_->row;
      // Once the file has its header the columns are known, so later rows add values alone.
      if (!data_->file.HasHeader()) Describe(item, row);
      row.AddValue(value, isNumber);
    }
    Report_Host().runItemProcedures(item, true);
  }

  void RenderBlock(const ObjectDef& block, int depth) {
    Set_Report_Mode(ReportMode::Running);
    const bool isOpen = Open_Bound_File(Run_Time_State(block));
    // Notes where the bound file stands before the walk moves it; the place is restored before the
    // file is closed.
    KeptPlace place(isOpen ? block.container.boundFile : 0, block.container.boundView);
    if (block.container.boundFile == 0 || Walk_Goes_On(Read_First_Bound(block))) {
      RenderRecords(block, depth);
    } else if (depth == 0) {
      // A top-level block without records still gets its header. A nested one shares the file of
      // the band around it and writes none here.
      WriteHeaderAhead(block);
    }
    place.Restore();
    Close_Bound_File(Run_Time_State(block));
  }

  void RenderRecords(const ObjectDef& block, int depth) {
    // Nested blocks use groupHeads_ as a stack. With two levels outside, this block's begin at
    // index 2, and the resize after the walk leaves the outer two as they were.
    const size_t firstLevel = groupHeads_.size();
    auto keepHead = [&](size_t level) {
      groupHeads_[firstLevel + level] = std::exchange(groupRow_, {});
    };
    // A foot follows the rows of its group, so its cells are added to the last row already
    // written.
    auto writeFoot = [&] { data_->file.ExtendLastRow(std::exchange(groupRow_, {})); };
    GroupLevels levels(*this, block, {keepHead, writeFoot});
    groupHeads_.resize(firstLevel + levels.Count());

    // Holds what the outer bands have put in the row so far. Each record starts from it: a cell A
    // outside and records 1 and 2 give the rows A,1 and A,2.
    const CsvRow start = data_->row;
    do {
      // Done before the record is rendered, while the last row written is still that of the record
      // before, so that a foot extends the right row.
      InGroupMode([&] { levels.Step(); });
      // A nested block with records sets this and has then written rows that begin with this
      // record's cells. One without records leaves it false, and the record gets a row of its own.
      data_->blockDone = false;
      RenderChildren(block, depth);
      if (!data_->blockDone) {
        // The heads of the enclosing blocks are in the same list, so they are repeated in the row
        // as well.
        for (const CsvRow& head : groupHeads_) data_->row.Append(head);
        WriteRow(*data_, data_->row);
        HoldRecord();
      }
      data_->row = start;
    } while (!Is_Finishing() && Walk_To_Next_Bound(block));
    InGroupMode([&] { levels.Finish(); });
    groupHeads_.resize(firstLevel);
    data_->blockDone = true;
  }

  void InGroupMode(const std::function<void()>& work) {
    // The former mode is put back rather than cleared, as a block inside a group's band can lead
    // to a nested call.
    const bool outer = std::exchange(inGroup_, true);
    groupRow_ = {};
    work();
    inGroup_ = outer;
  }

  GeneratorJob& job_;
  std::optional<FileFailure> failure_;
  ReportDescription description_;
  std::map<ReportObjectKind, int> fileCounts_;
  // All the titles, or feet, of one kind share a row.
  std::map<ReportObjectKind, BandData> singleRowBands_;
  BandData* data_ = nullptr;
  // What a group's head or foot displays goes here, and a head's stays for the group's rows.
  bool inGroup_ = false;
  CsvRow groupRow_;
  std::vector<CsvRow> groupHeads_;
};

Destination Read_Report_Directive(const ObjectDef& report) {
  std::string text = Runtime_Settings().reportOutputPlace;
  // A report with this flag evaluates its own destination; any other takes the one in the runtime
  // settings.
  if ((report.container.flags0 & kToGenerator) != 0) {
    text = Eval_Expr_Text(report.container.output).value.substr(0, kLongestDestination);
  }
  return Parse_Destination(text, report.name);
}

}  // namespace

bool Run_Report_Generator(const ObjectDef& report) {
  GeneratorJob job;
  job.destination = Read_Report_Directive(report);
  job.exportName = Sanitize_Report_Name(Eval_Expr_Text(report.attr.value).value);
  job.windowTitle = Report_Host().mainWindowTitle();
  // Tested before the work folder is made, so a report without bands leaves no files and raises no
  // error.
  if (Child_Defs(report).empty()) return false;
  const std::optional<WorkDirectory> directory = Report_Make_Work_Dir(job.destination.baseName);
  if (!directory) {
    // Nothing is made, which a batch job must not end as if it had been.
    Raise_Runtime_Error(RuntimeError::GeneralFailure);
    return false;
  }
  job.directory = *directory;
  // The run adds the pictures to this same job, so it has to end before the job is moved into the
  // queue.
  if (const std::optional<FileFailure> failure = GeneratorRun(job).Run(Report_Bands(report))) {
    // The generator would make a report of what it finds, or of nothing.
    Log_Error(Localized_Format(kFileNotWritten, failure->path, Win_Error_Text(failure->error)));
    Report_Remove_Work_Dir(job.directory);
    Raise_Runtime_Error(RuntimeError::GeneralFailure);
    return false;
  }
  Commit_Keyed_Files();
  Start_Generator_Job(std::move(job));
  return true;
}

}  // namespace kiv::rz
