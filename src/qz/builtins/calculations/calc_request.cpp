#include "qz/builtins/calculations/calc_request.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "db/file_layer.h"
#include "db/memory/file_mem.h"
#include "qz/base/number_text.h"
#include "qz/base/text.h"
#include "qz/builtins/view_access.h"
#include "qz/interpreter/errors.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

constexpr size_t kRowThatExactBooksLack = 1;

void Put_Blanks(std::span<char> record, const ItemDesc& field) {
  const bool isBinary = Is_Binary_Integer(field.type) || Is_Floating_Type(field.type);
  std::ranges::fill(Field_Storage(record, field), isBinary ? '\0' : ' ');
}

// These two answer whether the number's integer digits fit.

bool Put_Integer(std::span<char> storage, ValueType type, double number) {
  const int64_t rounded = std::llround(number);
  Store_Integer(storage, rounded, type);
  return Load_Integer({storage.data(), storage.size()}, type) == rounded;
}

bool Put_Printed(std::span<char> storage, const ItemDesc& field, double number) {
  const std::string text = fmt::format("{:.{}f}", number, field.decimals);
  if (field.HasImpliedPoint()) return !Failed(Text_To_Value(storage, text, field));
  fmt::format("{:>{}}", text, storage.size()).copy(storage.data(), storage.size());
  return Copy_Until_Char(text, '.').size() <= storage.size();
}

void Put_Number_Field(std::span<char> record, const ItemDesc& field, double number) {
  const std::span<char> storage = Field_Storage(record, field);
  if (storage.empty()) return;
  if (Is_Floating_Type(field.type)) return Store_Floating(storage, number, field.type);
  if (Is_Binary_Integer(field.type) ? Put_Integer(storage, field.type, number)
                                    : Put_Printed(storage, field, number)) {
    return;
  }
  Put_Blanks(record, field);
  Raise_Runtime_Error(RuntimeError::NumberTruncated);
}

void Put_Text_Field(std::span<char> record, const ItemDesc& field, std::string_view text) {
  const std::span<char> storage = Field_Storage(record, field);
  if (storage.empty()) return;
  const RuntimeError error = Text_To_Value(storage, text, field);
  if (Failed(error)) std::ranges::fill(storage, '\0');
  Raise_Runtime_Error(error);
}

bool Field_Shows(std::string_view record, const ItemDesc& field, std::string_view text) {
  const std::string shown = Value_To_Text_Raw(Field_Bytes(record, field), field);
  return Skip_Chars_In(shown, " 0") == Skip_Chars_In(text, " 0");
}

}  // namespace

CalcRequest::CalcRequest(CalcSetup setup, std::unique_ptr<GEN_CALC_DATA> data)
    : setup_(std::move(setup)),
      data_(std::move(data)),
      sourceFile_(Get_File(setup_.source.file)->Number()),
      targetFile_(Get_File(setup_.target.file)->Number()) {}

void CalcRequest::Start() {
  paused_ = false;
  LoadSource();
  MatchTargets();
  // The records that were found may hold the results of an earlier calculation.
  WriteResults(ChangedRows().set());
}

void CalcRequest::Stop() {
  paused_ = true;
  data_->Clear();
  WriteResults();
}

void CalcRequest::OnRecordChange(const RecordChange& change) {
  if (change.file == targetFile_) {
    if (writing_) return;
    FollowTarget(change);
  }
  if (change.file == sourceFile_ && !paused_) FollowSource(change);
}

void CalcRequest::FollowSource(const RecordChange& change) {
  using enum RecordChangeOp;
  const OperandRef source = setup_.source;
  if (change.operation == Emptied || change.operation == Reopened) {
    LoadSource();
    return WriteResults();
  }
  if (source.space < kGroupBase && source.space != change.key) return;

  uint32_t number = 0;
  const bool isInView = Get_Current_Record(source.file, source.space, &number);
  switch (change.operation) {
    case Renumbered: return data_->Renumber(change.oldNumber, change.newNumber);
    case Added:
      if (!isInView) return;
      AddCurrent();
      break;
    case Rewritten:
    case Accumulated: isInView ? UpdateCurrent() : data_->Delete(number); break;
    case Deleting: data_->Delete(number); break;
    default: return;
  }
  WriteResults();
}

// A number that is kept after its record has gone could come to name that of another row.
void CalcRequest::FollowTarget(const RecordChange& change) {
  if (change.operation == RecordChangeOp::Renumbered) {
    std::ranges::replace(targetNumbers_, change.oldNumber, change.newNumber);
  } else if (change.operation == RecordChangeOp::Reopened) {
    const std::shared_ptr<FileMem> table = Memory_Table(setup_.target.file);
    for (uint32_t& number : targetNumbers_) {
      if (!table || table->RecordByNumber(number) == nullptr) number = 0;
    }
  }
}

std::optional<CalcRecord> CalcRequest::CurrentRecord() const {
  const std::shared_ptr<FileMem> table = Memory_Table(setup_.source.file);
  const MemRecord* record = table ? table->CurrentRecord() : nullptr;
  if (record == nullptr) return std::nullopt;
  const bool hasOwners = setup_.sourceOwner.type != ValueType::None;
  const std::string_view owner =
      Trim_Right(Until_Nul(Field_Bytes(record->Bytes(), setup_.sourceOwner)));
  return CalcRecord{.number = record->number,
                    .price = Get_Number_Field(record->Bytes(), setup_.sourcePrice),
                    .amount = Get_Number_Field(record->Bytes(), setup_.sourceAmount),
                    .available = Get_Number_Field(record->Bytes(), setup_.sourceAvailable),
                    .isOwn = hasOwners && owner == setup_.owner};
}

void CalcRequest::AddCurrent() {
  if (const auto record = CurrentRecord()) data_->Add(*record);
}

// A record that is not known was missed, by a pause or by a rewrite that brought it into a group,
// and the results say less than the file holds.
void CalcRequest::UpdateCurrent() {
  const auto record = CurrentRecord();
  if (!record || data_->Update(*record)) return;
  Report_Error_Fmt(RuntimeError::SummaryInconsistent, "update", static_cast<int>(record->number),
                   "rec not found");
}

void CalcRequest::LoadSource() {
  data_->Clear();
  const OperandRef view = setup_.source;
  if (!Memory_Table(view.file) || Failed(Read_First(view.file, view.space))) return;
  do {
    AddCurrent();
  } while (!Failed(Read_Next(view.file, view.space)));
}

void CalcRequest::MatchTargets() {
  targetNumbers_ = {};
  const OperandRef view = setup_.target;
  const std::shared_ptr<FileMem> table = Memory_Table(view.file);
  if (!table || Failed(Read_First(view.file, view.space))) return;
  do {
    const MemRecord& record = *table->CurrentRecord();
    const auto name = std::ranges::find_if(setup_.rowNames, [&](const std::string& text) {
      return Field_Shows(record.Bytes(), setup_.rowNameField, text);
    });
    const bool isOurs =
        std::ranges::all_of(setup_.constants, [&](const CalcSetup::Constant& constant) {
          return Field_Shows(record.Bytes(), constant.field, constant.text);
        });
    if (isOurs && name != setup_.rowNames.end())
      targetNumbers_[name - setup_.rowNames.begin()] = record.number;
  } while (!Failed(Read_Next(view.file, view.space)));
}

// A change that a trigger makes meanwhile is counted, and shows with the next one.
void CalcRequest::WriteResults(ChangedRows wanted) {
  if (std::exchange(writing_, true)) return;
  wanted |= data_->Compute();
  for (size_t index = 0; index < setup_.rowNames.size(); ++index) {
    if (setup_.book.exact && index == kRowThatExactBooksLack) continue;
    if (wanted[index] || targetNumbers_[index] == 0) WriteRow(index);
  }
  writing_ = false;
}

void CalcRequest::WriteRow(size_t index) {
  const OperandRef view = setup_.target;
  const std::shared_ptr<FileMem> table = Memory_Table(view.file);
  if (!table) {
    targetNumbers_ = {};
    return;
  }
  const std::span<char> record = table->Buffer();
  const bool exists =
      table->SeekRecordNumber(targetNumbers_[index]) && !Failed(table->LoadCurrent());
  if (!exists) {
    std::ranges::fill(record, '\0');
    Put_Text_Field(record, setup_.rowNameField, setup_.rowNames[index]);
    for (const auto& [field, text] : setup_.constants) Put_Text_Field(record, field, text);
  }

  const CalcResultRow& row = data_->Results()[index];
  Put_Blanks(record, setup_.targetPrice);
  Put_Blanks(record, setup_.targetAmount);
  if (!Is_Near_Zero(row.amount) || row.count != 0)
    Put_Number_Field(record, setup_.targetPrice, row.price);
  if (!Is_Near_Zero(row.amount)) Put_Number_Field(record, setup_.targetAmount, row.amount);

  if (exists) {
    Rewrite_Record(view.file, view.space);
  } else {
    // After a refused write the current record is somebody else's.
    const bool written = !Failed(Write_Record(view.file, view.space, kWriteAfterCurrent));
    targetNumbers_[index] =
        written && table->CurrentRecord() != nullptr ? table->CurrentRecord()->number : 0;
  }
}

}  // namespace kiv
