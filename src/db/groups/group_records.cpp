// RecordFile: the record operations through a group. A group is served by its work file, or reads
// within its key set, or, having neither, is just another name for its view.
#include <algorithm>

#include "db/groups/active_groups.h"
#include "db/groups/work_file.h"
#include "db/record_file.h"
#include "db/record_hooks.h"

namespace kiv {

using enum RuntimeError;

namespace {

constexpr uint16_t kOrderBits = GroupDef::kSorted | GroupDef::kInKeyOrder;
constexpr int kHundredPercent = 100;

bool Has_Work_File(const FileGroup& group) { return group.HasFlag(GroupDef::kWorkFile); }

bool Is_Whole_View(const FileGroup& group) {
  return !group.HasFlag(GroupDef::kWorkFile | GroupDef::kModeMask | kOrderBits);
}

RuntimeError Note_Result(FileGroup& group, RuntimeError result) {
  group.recordIsValid = !Failed(result);
  group.hasNoRecord = (Error_Number(result) & 1) != 0;  // callers know it by the odd errors
  return result;
}

// Puts a view back on its record, with what the program had changed in its buffer.
class PlaceKeeper {
 public:
  PlaceKeeper(RecordFile& file, RecordView& view)
      : file_(file), view_(view), position_(file.Position(view)), record_(view.Bytes()) {}
  PlaceKeeper(const PlaceKeeper&) = delete;
  PlaceKeeper& operator=(const PlaceKeeper&) = delete;

  ~PlaceKeeper() {
    if (!returns_) return;
    if (position_ && file_.Position(view_) != position_) file_.ReadAtPosition(view_, *position_);
    view_.Assign(record_);
  }

  void StayHere() { returns_ = false; }

 private:
  RecordFile& file_;
  RecordView& view_;
  const std::optional<RecordPosition> position_;
  const std::string record_;
  bool returns_ = true;
};

RuntimeError Read_Current_Member(RecordFile& file, FileGroup& group, const WorkFile& workFile) {
  if (workFile.CurrentMember() == 0) return ReadWriteFailed;
  const RuntimeError error =
      file.ReadAtPosition(*group.view, {file.Kind(), workFile.CurrentBase()});
  return Failed(error) ? error : file.Reread(*group.view);
}

RuntimeError Read_Work_File(RecordFile& file, FileGroup& group, ReadMode mode, int32_t count) {
  const std::shared_ptr<WorkFile> workFile = group.workFile;
  if (!workFile) return NoGroupWorkFile;
  return workFile->Move(mode, count) ? Read_Current_Member(file, group, *workFile) : EndOfFile;
}

RuntimeError Read_In_Set(RecordFile& file, FileGroup& group, ReadMode mode, LockMode lock) {
  const bool isRefused = (group.def.flags & kOrderBits) == GroupDef::kInKeyOrder &&
                         group.Mode() == GroupDef::kByKeyValue;
  return isRefused ? InvalidFileAccess : file.ReadKeySet(*group.view, group.Set(), mode, lock);
}

// A read that fails so says that the file cannot be read, rather than that no record is there.
bool Is_Unreadable(RuntimeError read) {
  return Failed(read) && read != EndOfFile && read != OutsideKeySet && read != RecordNotFound &&
         read != NoCurrentRecord;
}

// The record's position, none when it is not there; the read's failure when it could not be read.
RuntimeError Read_Position(RecordFile& file, RecordView& view, const KeySet& set, ReadMode mode,
                           std::optional<RecordPosition>& position) {
  const RuntimeError read = file.ReadKeySet(view, set, mode);
  position = Failed(read) ? std::nullopt : file.Position(view);
  return Is_Unreadable(read) ? read : None;
}

// The records from the first of the set to the one that `mode` reads; none when the file cannot be
// read. The view ends up anywhere.
std::optional<uint32_t> Count_Up_To(RecordFile& file, RecordView& view, const KeySet& set,
                                    ReadMode mode) {
  std::optional<RecordPosition> last;
  std::optional<RecordPosition> first;
  if (Failed(Read_Position(file, view, set, mode, last)) ||
      (last && Failed(Read_Position(file, view, set, ReadMode::First, first))))
    return std::nullopt;
  if (!first) return 0;
  if (const auto count =
          file.GetStorage()->CountBetween(view, set.key, first->number, last->number))
    return *count;

  const std::optional<uint32_t> firstOrdinal = file.CountOrOrdinal(view, set.key, true);
  if (!firstOrdinal) return std::nullopt;
  if (*firstOrdinal == 0) return 0;
  if (const RuntimeError read = file.ReadAtPosition(view, *last); Failed(read))
    return Is_Unreadable(read) ? std::nullopt : std::optional<uint32_t>(0);
  const std::optional<uint32_t> lastOrdinal = file.CountOrOrdinal(view, set.key, true);
  if (!lastOrdinal) return std::nullopt;
  return *lastOrdinal - *firstOrdinal + 1;
}

}  // namespace

RuntimeError RecordFile::ReadGroup(FileGroup& group, ReadMode mode, int32_t count, LockMode lock) {
  if (Is_Whole_View(group)) return Read(*group.view, mode, count, lock);
  // Finding a member loads it, and a read with a lock mode must leave the buffer as it is.
  const std::string record(lock != LockMode::Read ? group.view->Bytes() : "");
  const RuntimeError error = Has_Work_File(group) ? Read_Work_File(*this, group, mode, count)
                                                  : Read_In_Set(*this, group, mode, lock);
  if (lock != LockMode::Read) group.view->Assign(record);
  return error;
}

RuntimeError RecordFile::RereadGroup(FileGroup& group) {
  if (Has_Work_File(group)) return Note_Result(group, ReadGroup(group, ReadMode::Current));
  RecordView& view = *group.view;
  if (Is_Whole_View(group)) return Note_Result(group, Reread(view));

  // Someone may have moved the view out of the set: go back to where the group was, or to its
  // start.
  const bool found = !Failed(ReadKeySet(view, group.Set(), ReadMode::Current)) ||
                     (group.position && !Failed(ReadAtPosition(view, *group.position)) &&
                      InKeySet(view, group.Set()));
  const RuntimeError error = found ? None : ReadKeySet(view, group.Set(), ReadMode::First);
  if (!Failed(error)) group.position = Position(view);
  return Note_Result(group, error);
}

// The view's operation tells every work file over it, this group's included.
RuntimeError RecordFile::AppendToGroup(FileGroup& group) {
  return Note_Result(group, Append(*group.view));
}

RuntimeError RecordFile::WriteToGroup(FileGroup& group, WriteFlags flags) {
  return Note_Result(group, Write(*group.view, flags));
}

RuntimeError RecordFile::RewriteInGroup(FileGroup& group, WriteFlags flags) {
  const std::shared_ptr<WorkFile> workFile = group.workFile;
  const std::optional<RecordPosition> position = workFile ? Position(*group.view) : std::nullopt;
  // First, so that whoever hears of the rewrite finds the group in its new order.
  const RuntimeError error = position ? workFile->Update(position->number) : None;
  return Note_Result(group, Failed(error) ? error : Rewrite(*group.view, flags));
}

RuntimeError RecordFile::DeleteInGroup(FileGroup& group) {
  if (!Has_Work_File(group)) {
    const RuntimeError error = Delete(*group.view, 0);
    group.recordIsValid = false;
    if (error != ReadWriteFailed) return error;
    group.hasNoRecord = true;
    return None;
  }

  const std::shared_ptr<WorkFile> workFile = group.workFile;
  if (const RuntimeError error = ReadGroup(group, ReadMode::Current); Failed(error)) return error;
  // A sequential file loses the record when the group ends and writes it anew.
  const RuntimeError error = Kind() == StorageKind::Sequential
                                 ? workFile->Drop(workFile->CurrentBase())
                                 : Delete(*group.view, 0);
  if (Failed(error) || workFile->CurrentMember() == 0) return error;
  return Read_Current_Member(*this, group, *workFile);
}

RuntimeError RecordFile::GroupPosition(FileGroup& group, RecordPosition& position) {
  if (!Has_Work_File(group)) return GetPosition(*group.view, position);
  if (!group.workFile) return NoGroupWorkFile;
  position = {Kind(), group.workFile->CurrentMember()};
  return None;
}

RuntimeError RecordFile::ReadAtPositionInGroup(FileGroup& group, RecordPosition position) {
  if (!Has_Work_File(group)) return ReadAtPosition(*group.view, position);
  if (!group.workFile) return NoGroupWorkFile;
  return group.workFile->MoveToMember(position.number) ? ReadGroup(group, ReadMode::Current)
                                                       : DuplicateKeyOrBadPosition;
}

RuntimeError RecordFile::ReadGroupAtPercent(FileGroup& group, int percent) {
  RecordView& view = *group.view;
  if (IsRemote()) return ReadAtPercent(view, group.key, percent);
  const std::optional<uint32_t> counted = GroupCountOrOrdinal(group, false);
  if (!counted) return ReadWriteFailed;
  const int64_t members = *counted;
  if (members == 0) return NoCurrentRecord;
  if (Is_Whole_View(group)) return ReadAtPercent(view, group.key, percent);
  if (Has_Work_File(group)) {
    return ReadGroup(group, ReadMode::Numbered,
                     std::clamp<int64_t>(members * percent / kHundredPercent, 1, members));
  }

  // The set is a stretch of its index: aim at the same place as a percentage of the whole.
  PlaceKeeper keeper(*this, view);
  const std::optional<uint32_t> records = CountOrOrdinal(view, nullptr, false);
  if (!records) return ReadWriteFailed;
  if (*records == 0) return NoCurrentRecord;
  if (const RuntimeError read = ReadKeySet(view, group.Set(), ReadMode::First); Failed(read))
    return Is_Unreadable(read) ? read : NoCurrentRecord;
  const std::optional<uint32_t> place = CountOrOrdinal(view, group.key, true);
  if (!place) return ReadWriteFailed;
  const int64_t recordsBefore = std::max<int64_t>(*place, 1) - 1;
  const int64_t target = std::min<int64_t>(
      (recordsBefore * kHundredPercent + percent * members) / *records, kHundredPercent);
  keeper.StayHere();
  if (!Failed(ReadAtPercent(view, group.key, target)) &&
      !Failed(ReadKeySet(view, group.Set(), ReadMode::Current)))
    return None;
  return ReadKeySet(view, group.Set(),
                    target <= kHundredPercent / 2 ? ReadMode::First : ReadMode::Last);
}

std::optional<uint32_t> RecordFile::GroupCountOrOrdinal(FileGroup& group, bool ordinal) {
  if (IsRemote() && Record_Hooks().remoteRequestState) {
    if (const int32_t announced = Record_Hooks().remoteRequestState(*this, &group); announced >= 0)
      return announced;
  }
  if (Is_Whole_View(group)) return CountOrOrdinal(*group.view, nullptr, ordinal);
  if (Has_Work_File(group)) {
    if (!group.workFile) return 0;
    return ordinal ? group.workFile->Ordinal(group.workFile->CurrentMember())
                   : group.workFile->Count();
  }
  const PlaceKeeper keeper(*this, *group.view);
  return Count_Up_To(*this, *group.view, group.Set(), ordinal ? ReadMode::Current : ReadMode::Last);
}

int RecordFile::CompareInGroup(FileGroup& group, RecordPosition a, RecordPosition b) {
  if (!group.workFile) return ComparePositions(*group.view, group.Set(), a, b);
  const uint32_t placeOfA = group.workFile->Ordinal(a.number);
  const uint32_t placeOfB = group.workFile->Ordinal(b.number);
  if (placeOfA == 0 || placeOfB == 0) return kPositionsNotComparable;
  return placeOfA < placeOfB ? -1 : placeOfA > placeOfB ? 1 : 0;
}

bool RecordFile::IsGroupEmpty(FileGroup& group) {
  if (Has_Work_File(group)) return !group.workFile || group.workFile->Count() == 0;
  RecordView& view = *group.view;
  if (Is_Whole_View(group)) return IsViewEmpty(view);
  const PlaceKeeper keeper(*this, view);
  return Failed(ReadKeySet(view, group.Set(), ReadMode::Current)) &&
         Failed(ReadKeySet(view, group.Set(), ReadMode::First));
}

bool RecordFile::GroupHasRecord(FileGroup& group) {
  if (Is_Whole_View(group)) return !IsViewEmpty(*group.view);
  if (!Has_Work_File(group)) return InKeySet(*group.view, group.Set());
  const std::optional<RecordPosition> position = Position(*group.view);
  return position && group.workFile && group.workFile->Holds(position->number);
}

}  // namespace kiv
