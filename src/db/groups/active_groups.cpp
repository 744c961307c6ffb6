// Activating and deactivating groups.
#include "db/groups/active_groups.h"

#include "db/file_layer.h"
#include "db/groups/base_rewrite.h"
#include "db/groups/work_file.h"
#include "db/record_file.h"
#include "db/record_hooks.h"
#include "qz/base/trace_log.h"

namespace kiv {

using enum RuntimeError;

namespace {

// The list does not own its groups; the file table does. The counter also rises when an active
// group is activated again, so stamps are distinct but may skip numbers.
struct Activations {
  std::vector<FileGroup*> groups;
  uint32_t counter = 0;
};

constinit Activations activations;

void Trace_Group(std::string_view step, const FileGroup& group) {
  if (!Log_Wants(LogDetailFlags::Statements)) return;
  Log_Begin_Line(step);
  if (Log_Has_Detail(LogDetailFlags::Details)) {
    Log_Append({LogItem::Plain("C\xF3"
                               "digo "),
                LogItem::Integer(group.def.number), LogItem::Integer(group.activationCount)});
  }
}

RuntimeError Compute_Key_Value(FileGroup& group) {
  // Only groups selected by key value need one; the others pass without calling the hook.
  if (group.Mode() != GroupDef::kByKeyValue) return None;
  if (group.key == nullptr || !Record_Hooks().buildGroupKey) return UndefinedKey;
  std::string value;
  if (const RuntimeError error = Record_Hooks().buildGroupKey(group, value); Failed(error))
    return error;
  // With a key of 10 bytes, a value of 11 is refused while a shorter one is accepted. The group's
  // stored value is replaced only after this check.
  if (value.size() > group.key->length) return OutsideKeySet;
  group.keyValue = std::move(value);
  return None;
}

// Walks the whole file through the group's view and offers each record to the work file. The view
// is moved by this, so its position must have been saved before.
RuntimeError Build_Group_Work_File(RecordFile& file, FileGroup& group) {
  if (!group.HasFlag(GroupDef::kWorkFile)) return None;
  const std::shared_ptr<WorkFile> workFile = WorkFile::Create(group);
  if (!workFile) return OpenFailed;
  RecordView& view = *group.view;
  RuntimeError read = file.Read(view, ReadMode::First);
  for (; !Failed(read); read = file.Read(view, ReadMode::Next)) {
    const std::optional<RecordPosition> position = file.Position(view);
    if (!position) break;
    if (const RuntimeError error = workFile->Offer(position->number, WorkFile::Where::AtEnd);
        Failed(error))
      return error;
  }
  // Built short of a file that cannot be read, the group would pass for the whole one.
  if (Failed(read) && !Ends_Walk(read)) return read;
  // Attached only once the walk is complete; the early returns leave the group without a work
  // file.
  group.workFile = workFile;
  return None;
}

// The group starts on the view's record when that is one of its own, else on its first.
RuntimeError Position_New_Group(RecordFile& file, FileGroup& group) {
  RecordView& view = *group.view;
  RuntimeError error = None;
  if (group.workFile) {
    const bool isMember =
        group.savedPosition && group.workFile->MoveToBase(group.savedPosition->number);
    // ReadMode::Current relies on MoveToBase having just put the work file on the saved record.
    error = file.ReadGroup(group, isMember ? ReadMode::Current : ReadMode::First);
  } else if (Failed(file.ReadKeySet(view, group.Set(), ReadMode::Current))) {
    error = file.ReadKeySet(view, group.Set(), ReadMode::First);
  }
  // A group without a record must not disturb the view, so it returns to where it was before the
  // activation.
  if (Failed(error) && group.savedPosition) file.ReadAtPosition(view, *group.savedPosition);
  // For a remote file the outcome of the request replaces the local one, so a record found locally
  // is not enough.
  if (!file.IsRemote()) return error;
  const auto& openRequest = Record_Hooks().openRemoteRequest;
  return openRequest ? openRequest(file, &group) : SharedFileUnavailable;
}

// Also clears up after a failed activation, which is not yet in the list; erasing it there does
// nothing. The work file and saved position go as well, so a caller that still needs them must
// copy them first.
void Forget_Activation(FileGroup& group) {
  std::erase(activations.groups, &group);
  group.active = false;
  group.activationCount = 0;
  group.keyValue.clear();
  group.savedPosition.reset();
  group.position.reset();
  group.workFile.reset();
}

// False while the group still has activations left.
bool Drop_Activations(RecordFile& file, FileGroup& group, Deactivation way) {
  constexpr int kReferencesOfOwnerAndGroup = 2;
  if (way == Deactivation::Forced) {
    // Gives back the references of all activations but one. With 3 activations and an open count
    // of 5, the file keeps 3; the last one is left to whoever closes the file.
    file.SetOpenCount(std::max(file.OpenCount() - (group.activationCount - 1), 0));
    group.activationCount = 0;
    return true;
  }
  // An open count of 3 drops to 2, but at 2 it stays, so counted deactivations do not take the
  // last two references.
  if (way == Deactivation::Counted && file.OpenCount() > kReferencesOfOwnerAndGroup)
    file.SetOpenCount(file.OpenCount() - 1);
  return --group.activationCount == 0;
}

}  // namespace

const std::vector<FileGroup*>& Active_Groups() { return activations.groups; }

WorkFiles Work_Files_Over(const RecordView& view) {
  WorkFiles workFiles;
  for (const FileGroup* group : activations.groups) {
    if (group->view == &view && group->workFile) workFiles.push_back(group->workFile);
  }
  return workFiles;
}

void Move_Groups_Onto_Record(RecordFile& file, RecordView& view) {
  const WorkFiles workFiles = Work_Files_Over(view);
  // The view's position is asked for only when some work file needs it.
  const std::optional<RecordPosition> position =
      workFiles.empty() ? std::nullopt : file.Position(view);
  if (!position) return;
  for (const auto& workFile : workFiles) workFile->MoveToBase(position->number);
}

OpenOutcome Activate_Group(RecordFile& file, FileGroup& group) {
  // Raised on repeated activations too, so a group needs as many ordinary deactivations. Only the
  // first one does the work below.
  ++group.activationCount;
  ++activations.counter;
  Trace_Group("Activa Grupo ", group);
  if (group.active) return {.wasOpen = true};

  // Set before the key value is computed, because that runs program code. A lookup from there then
  // leaves the binding alone, and a nested activation only counts instead of starting over.
  group.active = true;
  group.activationStamp = activations.counter;
  // Must precede building the work file, which moves the view through the whole file.
  if (const auto position = file.Position(*group.view))
    group.savedPosition = file.TrackPosition(*position);
  // The key comes first: its operands may name fields of the record that the view is on.
  RuntimeError error = Compute_Key_Value(group);
  if (!Failed(error)) error = Build_Group_Work_File(file, group);
  if (!Failed(error) && !group.active) error = kGroupNotActive;  // its own expression has ended it
  if (Failed(error)) {
    Forget_Activation(group);
    return {error};
  }

  // Finding no record is not a failure: the group is active but marked as having none.
  group.hasNoRecord = Failed(Position_New_Group(file, group));
  group.recordIsValid = !group.hasNoRecord;
  Trace(LogDetailFlags::Statements, "Fin activa Grupo activated");
  // Listed only when fully set up, so Work_Files_Over does not meet a half-built group.
  activations.groups.push_back(&group);
  if (file.IsOpen()) file.GetStorage()->GroupActivated(group);
  return {};
}

RuntimeError RecordFile::DeactivateGroup(FileGroup& group, Deactivation way) {
  Trace_Group("Desactiva Grupo", group);
  if (group.activationCount == 0) return kGroupNotActive;
  // While activations remain, only the counts change; the work file and key value stay in use.
  if (!Drop_Activations(*this, group, way)) return None;

  // Forget_Activation resets the group's own pointers; these copies keep the work file and the
  // saved position alive for the steps below.
  const std::shared_ptr<WorkFile> workFile = group.workFile;
  const std::shared_ptr<RecordPosition> savedPosition = group.savedPosition;
  Forget_Activation(group);

  RuntimeError error = None;
  // For a sequential file the work file is written back to the base file, so this has to come
  // before the work file is discarded.
  if (workFile && Kind() == StorageKind::Sequential && IsOpen())
    error = Rewrite_Base_File(*this, group, *workFile);
  // The work file is discarded even after a failed rewrite, but then the earlier error is the one
  // reported.
  if (workFile && !workFile->Discard() && !Failed(error)) error = GroupWorkFileNotRemoved;

  if (IsRemote() && Record_Hooks().closeRemoteRequests)
    Record_Hooks().closeRemoteRequests(*this, &group);
  // Only a normal end takes the view back to the record it was on before the activation; counted
  // and forced ends leave it where it is.
  if (way == Deactivation::Normal && savedPosition &&
      !Failed(ReadAtPosition(*group.view, *savedPosition))) {
    Reread(*group.view);
  }
  if (IsOpen()) storage_->GroupDeactivated(group);
  Trace(LogDetailFlags::Statements, "Fin desactiva Grupo Completed ");
  return error;
}

}  // namespace kiv
