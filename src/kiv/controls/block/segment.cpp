#include "kiv/controls/block/segment.h"

#include <fmt/format.h>

#include "db/file_layer.h"
#include "db/file_table.h"
#include "db/record_file.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/walks.h"

namespace kiv {
namespace {

constexpr int kBinaryKeyWidth = 20;

bool Is_Binary_Number(ValueType type) { return Is_Binary_Integer(type) || Is_Floating_Type(type); }

}  // namespace

GridSegment::SavedPlace::SavedPlace(const GridSegment& segment)
    : file_(segment.file_), view_(segment.viewId_), slot_(Save_View_Record(file_, view_)) {
  if (RecordPosition position; !Failed(Get_Position(file_, view_, position))) position_ = position;
}

GridSegment::SavedPlace::~SavedPlace() {
  if (position_) Read_At_Position(file_, view_, *position_);
  Restore_View_Record(file_, view_, slot_);
}

GridSegment::GridSegment(ObjectPtr definition) : definition_(std::move(definition)) {
  const ObjectContainer& bound = definition_->container;
  if (bound.boundFile != 0 && !Failed(Open_View_Or_Group(bound.boundFile, bound.boundView).error)) {
    openedFile_ = bound.boundFile;
    openedView_ = bound.boundView;
  }
  Rebind();
  viewHandle_.reset();
}

void GridSegment::Close() {
  if (openedFile_ != 0) Close_View_Or_Group(std::exchange(openedFile_, 0), openedView_);
}

GridSegment::Rebinding GridSegment::Rebind() {
  file_ = definition_->container.boundFile;
  view_ = definition_->container.boundView;
  const ViewTarget target = Resolve_View(file_, view_);
  viewId_ = target.group && target.view ? target.view->Number() : view_;
  kind_ = target.file ? target.file->Kind() : StorageKind{};
  const FileNumber registered = target.file ? target.file->Number() : 0;
  const uint32_t handle = View_Handle(file_, view_);
  const bool sameView = std::exchange(viewHandle_, handle) == handle;
  if (std::exchange(registeredFile_, registered) != registered) return Rebinding::File;
  return sameView ? Rebinding::None : Rebinding::View;
}

bool GridSegment::IsConcernedBy(const RecordChange& change) const {
  if (change.file != registeredFile_) return false;
  const bool wholeFile =
      change.operation == RecordChangeOp::Emptied || change.operation == RecordChangeOp::Reopened;
  return wholeFile || view_ >= kGroupBase || change.key == view_;
}

CodeRef GridSegment::TakeNewOrder() {
  const CodeRef& order = definition_->attr.order;
  if (order.Bytes().data() == order_.Bytes().data()) return {};
  return order_ = order;
}

RecordNumber GridSegment::CurrentRecord() const {
  RecordPosition position;
  return Failed(Get_Position(file_, viewId_, position)) ? kNoRecord : position.number;
}

bool GridSegment::ShowsCurrentRecord() const { return Get_Current_Record(file_, view_); }

bool GridSegment::IsLastInFile(RecordNumber record) const {
  const std::optional<uint32_t> count = Current_Or_Count(file_, viewId_, false);
  // A file that cannot be counted is the block's error, as a read of it would be.
  return count ? record >= *count : !Walk_Goes_On(RuntimeError::ReadWriteFailed);
}

// A block that stops short on a file that cannot be read would show a short file as a whole one.
RecordNumber GridSegment::RecordAfter(RuntimeError read) const {
  return Walk_Goes_On(read) ? CurrentRecord() : kNoRecord;
}

RecordNumber GridSegment::ReadFirst() const { return RecordAfter(Read_First(file_, view_)); }

RecordNumber GridSegment::ReadNext() const { return RecordAfter(Read_Next(file_, view_)); }

bool GridSegment::SeekRecord(RecordNumber record) const {
  return record != kNoRecord && !Failed(Read_At_Position(file_, view_, {kind_, record}));
}

bool GridSegment::SeekInFile(RecordNumber record) const {
  return record != kNoRecord && !Failed(Read_At_Position(file_, viewId_, {kind_, record}));
}

bool GridSegment::GotoRecord(RecordNumber record) const {
  return SeekRecord(record) && !Failed(Reread_Record(file_, view_));
}

bool GridSegment::EnsureRecord(RecordNumber record) const {
  return record != kNoRecord && (CurrentRecord() == record || SeekRecord(record));
}

std::span<char> GridSegment::RecordBuffer() const {
  const RecordView* view = Get_View(file_, view_);
  return view ? view->record : std::span<char>();
}

int GridSegment::OrderPartCount() const {
  return definition_->container.orderOperands.Reader().U8();
}

GridOrderKey GridSegment::OrderKeyText(int parts) const {
  const CodeRef operands = definition_->container.orderOperands;
  CodeCursor code(operands);
  const int defined = code.U8();
  GridOrderKey key(parts);
  for (int i = 0; i < std::min(parts, defined); ++i) {
    const auto [value, error] = Eval_Operand_Bytes(code);
    Raise_Runtime_Error(error);
    // A binary number's own bytes have no useful order, and would end at their first zero.
    key[i] = Is_Binary_Number(value.desc.type)
                 ? fmt::format("{:>{}}", Display_Text(value.View()), kBinaryKeyWidth)
                 : std::string(value.Text());
  }
  return key;
}

}  // namespace kiv
