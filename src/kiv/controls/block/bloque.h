// The record block: a table over the records of up to ten files, which follows their changes.
//
// It reads records into its grid, and turns what the user does there into the program's events.
// Most operations can run procedures. The work is spread over bloque_*.cpp, by the headings below.
#pragma once

#include <deque>

#include "kiv/controls/block/block_flags.h"
#include "kiv/controls/block/block_parts.h"
#include "kiv/controls/block/cell_loader.h"
#include "kiv/controls/block/grid_column.h"
#include "kiv/controls/block/grid_layout.h"
#include "kiv/controls/block/segment.h"
#include "kiv/forms/control.h"
#include "kiv/forms/effect_hooks.h"
#include "kiv/grid/grid_owner.h"
#include "kiv/grid/grid_style.h"

namespace kiv {

class C_VARGRD;
class CVentanaControlCampo;
enum class ChooserEnd;

// The events of a block, beside keys and mouse messages.
inline constexpr KeyCode kHeadingEventBase = 1280;  // plus a mouse message, or kEventClick
inline constexpr KeyCode kEventCellTip = 1546;
inline constexpr KeyCode kEventHeadingTip = 1547;
inline constexpr KeyCode kEventDefaultColumns = 1709;
inline constexpr KeyCode kEventAllColumns = 1710;

class CVentanaControlBloque : public CVentanaControl, private GridOwner {
 public:
  explicit CVentanaControlBloque(ControlSite site);
  ~CVentanaControlBloque() override;

  // --- Life (bloque.cpp)

  void Create() override;
  void Destroy() override;
  void Redisplay(int force = 0) override;
  Redisplayed RedisplayIfItem(const ObjectDef& item) override;

  // Valid from Create on.
  C_VARGRD& Grid() const { return *grid_; }
  const BlockParts& Parts() const { return parts_; }
  const std::vector<GridSegment>& Segments() const { return segments_; }
  // False when it takes no notice of record changes.
  bool FollowsRecords() const;
  // Under which its layout and its outline are stored.
  const std::string& StorageName() const { return storageName_; }

  int CurrentRow(int group) override;
  std::optional<std::string> QueryRow() override;
  std::optional<std::string> GetRowKey(std::string_view given) override;

  // --- Columns (bloque_columns.cpp)

  ChooserMode GetChooserMode() const;
  const GridColumns& DefinitionColumns() const { return definitionColumns_; }
  // In the order in which they show. After a change, call ApplyColumnOrder.
  GridColumns& SelectedColumns() { return selectedColumns_; }
  const ColumnGroups& GetColumnGroups() const { return columnGroups_; }
  // Answers the sum of the widths.
  int ApplyColumnOrder();
  // Shows these columns in this order, stores the layout and fits the window to them.
  void ApplyLayout(GridColumns selection);
  // Of shown columns; what moves are the dragged column and those that must stay with it. False
  // when either is not a shown column.
  bool MoveColumn(int fromPosition, int toPosition);
  // The button above the scroll bar: the chooser, or a switch between the default and all columns.
  void SelectColumns(const std::string& caption);
  // None when the chooser is not open.
  WindowHandle ChooserWindow() const { return chooser_; }
  const GridLayout& Layouts() const { return *layout_; }

  // --- Geometry (bloque_geometry.cpp)

  // Gives the form the width that the selected columns need, and stores that with its placement.
  void FitWindowToColumns(bool showsOptionalColumns);
  void Layout() override;
  void OnWindowSized(SizeProposal& proposal) override;
  void FitToWorkArea(SizeLimits& limits) override;
  bool WantsSizableWindow() const override;

  // --- Look (bloque_look.cpp, bloque_headings.cpp)

  void ApplyStyle() override;
  void Unload() override;
  void ApplyDefinition(GridBand band);

  // --- Records (bloque_records.cpp)

  // The record concerned is the current one of its file.
  void OnRecordChange(const RecordChange& change);
  void OnRemoteRecordChange(const RemoteRecordChange& change);
  // Those of its segments whose definitions have been given another order take it on.
  void ApplyOrders();
  // For the paging of remote files.
  int GetGridRow() const;
  int GetVisibleRowCount() const;

  // --- Events (bloque_events.cpp)

  // Reads the record under the cursor and offers the code to the column, its segment, the block and
  // the form. Answers as Dispatch_Object_Event.
  int FireGridEvent(KeyCode code, int segment = 0, int column = 0);
  bool OnCommand(int id, int notification) override;

  // --- Editing (bloque_editing.cpp)

  void SetPickMode(FormMode mode) override;

 private:
  struct Notice {
    int segment = 0;
    RecordChangeOp operation{};
    RecordNumber record = kNoRecord;
    RecordNumber newNumber = kNoRecord;
  };
  struct Cell {
    int column = 0;
    int row = 0;
  };
  struct NotifiedCell {
    int segment = -1;
    int row = kNoRow;
    RecordNumber record = kNoRecord;
  };
  struct ColumnTotal {
    int column = 0;
    block_flags::TotalKind kind{};
    CodeRef target;
    CodeRef procedure;
    std::optional<double> reported;
    bool posted = false;
  };
  // A record buffer with the cells that were entered so far.
  struct Draft {
    int segment = 0;
    RecordNumber record = kNoRecord;
    std::string bytes;
  };
  struct RememberedEffect {
    CodeRef program;
    EffectCell cell;
  };

  // Life
  void BuildGrid();
  void Bind(uint16_t label, int part, int64_t context = 0);
  void BindLabels();
  void GotoInitialRows();
  void RepositionCurrent();
  const ObjectContainer& Container() const { return GetDefinition().container; }
  const ObjectDef& ItemOf(int column) const { return *parts_.columns[column].item; }
  int SegmentOf(int column) const;

  // Columns
  void BuildColumns();
  void AddColumn(const ColumnPart& part, CellAlignment vertical);
  int DefinedWidth(int column) const;
  void CollectColumnGroups();
  void AddColumnGroup(int first, int last);
  void OnChooserClosed(ChooserEnd end, const GridColumns& selection);
  void CloseChooser();
  void SelectInitialColumns();
  void SetCaption(int column, std::string_view text);
  void OnColSized(int position, int oldWidth, int newWidth, SizedBy cause) override;
  void OnColumnDropped(int fromPosition, int toPosition) override;
  void OnExtraButton(GridButton button) override;

  // The outline (bloque_outline.cpp)
  void DeclareOutline();
  void DeclareGroupColumn(const ObjectAttr& attr, int column, int level);
  void ReadLevelVariables();
  void OnLevelStatesChanged() override;

  // Geometry
  void MeasureDefinedSize();
  void TakeInitialBounds(int columnsWidth);
  void PlaceListedColumns();
  int SnappedHeight(int height) const;
  int KeepAboveScreenBottom(int usableHeight) const;
  int HeightIn(Size client);
  bool HasFixedWidth() const;
  void WidenWindow(int pixels);

  // Look
  void ApplyBehaviour();
  void RestyleGrid();
  void ResolveColours();
  void ResolvePens(Colour packedLine);
  void ResolveFonts();
  void StyleBand(BandStyle& band, GridBand which);
  void StyleColumns();
  void LoadImages();
  GridImages ChooserImages();
  std::vector<HeadingCell> ColumnHeadings();
  std::optional<HeadingCell> BandCell(const ObjectDef& item, GridBand band);
  std::string HeadingTextOf(int column) const;

  // Records
  void Exclusively(const std::function<void()>& work);
  void Take(const Notice& notice);
  void Apply(const Notice& notice);
  void RefreshSources(bool force);
  void ReloadSegment(int segment, bool startsAfresh = false);
  std::optional<StoredRow> ReadRow(int segment, RecordNumber record);
  void SyncRecord(int segment, RecordNumber record);
  void RemoveRecord(int segment, RecordNumber record);
  void ShiftRecords(int segment, RecordNumber first, int step);
  void FlashChanges(int segment, const StoredRow& row);
  void ReloadCell(int column, RecordNumber record);
  void PostAlert();

  // Totals (bloque_totals.cpp). True when the column is summed.
  bool SetColumnTotals(int column, const CodeRef& list);
  void ReportTotals();
  void OnTotalChanged(int column, block_flags::TotalKind kind);

  // Effects (bloque_effects.cpp)
  EffectCell EffectCellOf(int column, RecordNumber record) const;
  void ScheduleEffect(const ObjectDef& item, const EffectCell& cell);
  void AnnounceRecord(int segment, RecordNumber record);
  void AnnounceRemoval(int segment, RecordNumber record);
  bool HasEffects(int segment) const;
  bool SwitchEffects(bool on, uint16_t label);
  void ShowEffect(RunningEffect& effect, uint32_t message);

  // Events
  int DispatchCellEvent(KeyCode code, int column, int row, bool offerToWindow = true);
  bool EndsWithResult();
  void FireCellChange(KeyCode code);
  bool OnCellMouse(uint16_t code, int column, int row) override;
  bool OnHeadingMouse(uint16_t code, int column, int row) override;
  bool OnCellKey(uint16_t key, int column) override;
  void NotifyCellChange(int column, int row, RecordNumber record) override;
  void OnRowSync() override;
  void NotifyOwner() override;
  void OnGridFocus(bool gained) override;

  // Messages and tips (bloque_messages.cpp)
  std::optional<int64_t> OnPrivateMessage(Message& message) override;
  bool OnSelectionQuery(int code, SelectionQuery& query);
  int OnKeepRecord(int step);
  std::string CellTipText(int column, int row, const Rect& area) override;
  std::string ButtonTipText(GridButton button) override;

  // Editing
  void CreateEditor(int column);
  void ShowNewRow();
  void KeepDraft(int segment, RecordNumber record);
  bool ResumeDraft(int segment, RecordNumber record);
  bool OnEditStart() override;
  bool FinishCellEdit(int column, RecordNumber record, std::string_view text) override;
  bool FinishRowEdit(RecordNumber record, bool accepted) override;

  C_VARGRD* grid_ = nullptr;
  BlockParts parts_;
  std::vector<GridSegment> segments_;
  CellLoader loader_;
  std::string storageName_;
  bool ready_ = false;
  std::optional<Cell> evaluated_;  // the cell whose attribute is being evaluated

  GridColumns definitionColumns_;
  GridColumns selectedColumns_;
  std::unique_ptr<GridLayout> layout_;
  WindowHandle chooser_ = WindowHandle::None;
  ColumnGroups columnGroups_;
  bool layoutChanged_ = false;
  int layoutWidth_ = 0;
  int minimumHeight_ = 0;
  int definedMinimumHeight_ = 0;

  int keyPartCount_ = 0;
  std::map<int, CodeRef> levelVariables_;

  bool busy_ = false;  // reading records, so that notices must wait
  std::vector<Notice> waiting_;
  int alertFlashes_ = 0;
  std::vector<ColumnTotal> totals_;
  // By label, then by column and row.
  std::map<uint16_t, std::map<std::pair<int, int64_t>, RememberedEffect>> rememberedEffects_;

  NotifiedCell notified_;
  int cellChangeDepth_ = 0;
  std::deque<RecordNumber> unvisitedSelection_;
  NotifiedCell kept_;  // under a context menu
  bool keeping_ = false;

  FormMode pickMode_ = FormMode::Display;
  std::optional<Draft> draft_;
  std::map<int, std::unique_ptr<CVentanaControlCampo>> editors_;  // by column
};

}  // namespace kiv
