// The part of file_layer.h that reads and changes records.
#include "db/file_layer.h"
#include "db/record_hooks.h"

namespace kiv {
namespace {

using enum RuntimeError;

// Read by Read_Record alone, so reads by key, by position and rereads report their errors whatever
// it says.
bool readErrorIgnored = false;

// Runs the form of an operation that suits what the numbers name.
template <typename OnView, typename OnGroup>
RuntimeError With_Open_View(FileNumber file, ViewNumber view, OnView onView, OnGroup onGroup) {
  // An unknown view is reported before a closed file. For a group `target.view` is set as well, so
  // the choice of callback has to go by `target.group`.
  const ViewTarget target = Resolve_View(file, view);
  if (target.view == nullptr) return UnknownView;
  if (!target.file->IsOpen()) return InvalidFileAccess;
  return target.group != nullptr ? onGroup(*target.file, *target.group)
                                 : onView(*target.file, *target.view);
}

template <typename Read>
RuntimeError With_Key(FileNumber file, ViewNumber view, ViewNumber key, Read read) {
  const KeyDef* definition = Get_Key_Def(file, key);
  if (definition == nullptr) return UnknownKey;
  // Get_Key_Def finds a definition only in a file that exists, which is why the pointer is not
  // tested here.
  RecordFile& found = *Get_File(file);
  if (!found.IsOpen()) return InvalidFileAccess;
  // A key bound to one view overrides the view asked for; `view` counts only when the key serves
  // all views.
  RecordView* target = Get_View(file, definition->allViews ? view : definition->view);
  return target != nullptr ? read(found, *target, *definition) : UnknownItem;
}

// Hands the operation the storage and the records it may touch: null for the whole table, or the
// key set of the group.
template <typename Operation>
RuntimeError With_Memory_Range(FileNumber file, ViewNumber view, Operation operation) {
  const ViewTarget target = Resolve_View(file, view);
  if (target.view == nullptr) return GeneralFailure;
  Storage* storage = target.file->GetStorage();
  if (storage == nullptr) return WrongFileKind;
  if (target.file->IsMemory() && !target.file->IsOpen()) return FileNotOpen;
  if (target.group == nullptr) return operation(*storage, nullptr);
  // The set lives only for this call, so an operation must not keep the pointer.
  const KeySet set = target.group->Set();
  return operation(*storage, &set);
}

RuntimeError Refuse_Alias_Read(const RecordFile& file) {
  return file.IsMemory() ? UnsupportedFileOperation : InvalidFileAccess;
}

// The record that takes over when the current one goes. The view is left on it.
std::optional<RecordPosition> Find_Neighbour(FileNumber file, ViewNumber view) {
  RecordPosition neighbour;
  // The next record is preferred, and the previous one is tried only when there is none. Among
  // records 10, 20 and 30, leaving 20 gives 30, leaving 30 gives 20, and a lone record gives
  // nullopt.
  if (Failed(Read_Next(file, view)) && Failed(Read_Previous(file, view))) return std::nullopt;
  if (Failed(Get_Position(file, view, neighbour))) return std::nullopt;
  return neighbour;
}

RuntimeError Delete_Current(const ViewTarget& target, WriteFlags flags) {
  if (target.group != nullptr) return target.file->DeleteInGroup(*target.group);
  return target.isAlias ? UnsupportedFileOperation : target.file->Delete(*target.view, flags);
}

// Sequential files, and memory files used directly, choose the next current record themselves; so
// does a work file.
bool Moves_On_After_Delete(const ViewTarget& target) {
  if (target.group != nullptr && target.group->workFile) return true;
  return target.file->Kind() == StorageKind::Sequential ||
         (target.file->IsMemory() && target.group == nullptr);
}

// A missing hook or a negative state means that the group is handled here like a local one.
bool Is_Served_Remotely(RecordFile& file, FileGroup& group) {
  const auto& requestState = Record_Hooks().remoteRequestState;
  return file.IsRemote() && requestState && requestState(file, &group) >= 0;
}

}  // namespace

RuntimeError Read_Record(FileNumber file, ViewNumber view, LookupWay way, ReadMode mode,
                         int32_t count, LockMode lock) {
  const ViewTarget target = Resolve_View(file, view);
  if (target.view == nullptr) return UnknownView;
  // LookupWay::Key is refused because this call carries no key; Read_By_Key and Read_In_Key_Set
  // are the ways in for that.
  if (!target.file->IsOpen() || way == LookupWay::Key) return InvalidFileAccess;
  if (way == LookupWay::Alias || target.isAlias) return Refuse_Alias_Read(*target.file);
  if (way == LookupWay::Group && target.group == nullptr) return InvalidFileAccess;

  // The number decides between group and view, not `way`: Read_First, Read_Next and their like
  // pass LookupWay::View for a group too, and still walk within it.
  const RuntimeError error = target.group != nullptr
                                 ? target.file->ReadGroup(*target.group, mode, count, lock)
                                 : target.file->Read(*target.view, mode, count, lock);
  // Only ReadWriteFailed can be silenced. Other failures, such as reaching the end, must get
  // through or loops over the records would not stop.
  return error == ReadWriteFailed && readErrorIgnored ? None : error;
}

RuntimeError Read_First(FileNumber file, ViewNumber view) {
  return Read_Record(file, view, LookupWay::View, ReadMode::First);
}

RuntimeError Read_Last(FileNumber file, ViewNumber view) {
  return Read_Record(file, view, LookupWay::View, ReadMode::Last);
}

RuntimeError Read_Previous(FileNumber file, ViewNumber view) {
  return Read_Record(file, view, LookupWay::View, ReadMode::Previous);
}

RuntimeError Read_Next(FileNumber file, ViewNumber view) {
  return Read_Record(file, view, LookupWay::View, ReadMode::Next);
}

RuntimeError Read_By_Key(FileNumber file, ViewNumber view, ViewNumber key, ReadMode mode,
                         std::string_view value, LockMode lock) {
  return With_Key(file, view, key,
                  [&](RecordFile& found, RecordView& target, const KeyDef& definition) {
                    return found.ReadByKey(target, definition, mode, lock, value);
                  });
}

// Reads within the records whose key begins with `prefix`. The key set is put together for this
// call and belongs to no group.
RuntimeError Read_In_Key_Set(FileNumber file, ViewNumber view, ViewNumber key, ReadMode mode,
                             std::string_view prefix, LockMode lock) {
  return With_Key(file, view, key,
                  [&](RecordFile& found, RecordView& target, const KeyDef& definition) {
                    return found.ReadKeySet(target, {&definition, prefix}, mode, lock);
                  });
}

RuntimeError Reread_Record(FileNumber file, ViewNumber view) {
  // std::mem_fn makes each member function callable with the file as its first argument, which is
  // the form With_Open_View uses.
  return With_Open_View(file, view, std::mem_fn(&RecordFile::Reread),
                        std::mem_fn(&RecordFile::RereadGroup));
}

// Takes a position that Get_Position gave for the same numbers. Delete_Record uses the pair to
// leave a record and come back to it.
RuntimeError Read_At_Position(FileNumber file, ViewNumber view, RecordPosition position) {
  const ViewTarget target = Resolve_View(file, view);
  if (target.view == nullptr) return UnknownView;
  return target.group != nullptr ? target.file->ReadAtPositionInGroup(*target.group, position)
                                 : target.file->ReadAtPositionWithGroups(*target.view, position);
}

RuntimeError Position_At_Percent(FileNumber file, ViewNumber view, int percent) {
  return With_Open_View(
      file, view,
      [&](RecordFile& found, RecordView& own) {
        // Outside a group the percentage runs along key 1, the same order that Compare_Positions
        // uses.
        return found.ReadAtPercent(own, found.Def().Key(1), percent);
      },
      [&](RecordFile& found, FileGroup& group) {
        return found.ReadGroupAtPercent(group, percent);
      });
}

// Holds for reads of all files through Read_Record until it is switched off again.
void Set_Read_Error_Ignored(bool on) { readErrorIgnored = on; }

RuntimeError Write_Record(FileNumber file, ViewNumber view, WriteFlags flags) {
  return With_Open_View(
      file, view, [&](RecordFile& found, RecordView& own) { return found.Write(own, flags); },
      [&](RecordFile& found, FileGroup& group) { return found.WriteToGroup(group, flags); });
}

RuntimeError Append_Record(FileNumber file, ViewNumber view) {
  return With_Open_View(file, view, std::mem_fn(&RecordFile::Append),
                        std::mem_fn(&RecordFile::AppendToGroup));
}

RuntimeError Rewrite_Record(FileNumber file, ViewNumber view, WriteFlags flags) {
  return With_Open_View(
      file, view, [&](RecordFile& found, RecordView& own) { return found.Rewrite(own, flags); },
      [&](RecordFile& found, FileGroup& group) { return found.RewriteInGroup(group, flags); });
}

// Deletes the current record and leaves the view on a neighbour. With records 10, 20 and 30 and
// the view on 20, it notes 20, steps to 30 to note that, goes back to 20, deletes it and reads 30.
RuntimeError Delete_Record(FileNumber file, ViewNumber view, WriteFlags flags) {
  const ViewTarget target = Resolve_View(file, view);
  if (target.view == nullptr) return UnknownView;
  if (!target.file->IsOpen()) return InvalidFileAccess;

  RecordPosition doomed;
  // Without a current record there is nothing to delete; whatever the lookup reported is turned
  // into DeleteRecordFailed.
  if (Failed(Get_Position(file, view, doomed))) return DeleteRecordFailed;
  const std::optional<RecordPosition> neighbour = Find_Neighbour(file, view);
  // Find_Neighbour has left the view on the neighbour, so without this step the wrong record would
  // be deleted.
  if (Failed(Read_At_Position(file, view, doomed))) return DeleteRecordFailed;

  if (const RuntimeError error = Delete_Current(target, flags); Failed(error)) {
    // After a refused deletion the view goes back to the record. The deletion's own error is
    // returned only if that succeeds.
    return Failed(Read_At_Position(file, view, doomed)) ? DeleteRecordFailed : error;
  }
  // No neighbour inside the group means that its last record has just gone.
  if (target.group != nullptr && !neighbour) target.group->hasNoRecord = true;
  // Skipped where the storage or work file has already moved on, since a second move would
  // override its choice. The record is gone by now, so the outcome of this read does not change
  // the result.
  if (neighbour && !Moves_On_After_Delete(target)) Read_At_Position(file, view, *neighbour);
  return None;
}

// With a group, the numbering is confined to the records of its key set; otherwise the storage
// gets null and takes the whole table.
RuntimeError Memory_Table_Op(FileNumber file, ViewNumber view, const Numbering& numbering) {
  return With_Memory_Range(file, view, [&](Storage& storage, const KeySet* set) {
    return storage.Number(numbering, set);
  });
}

RuntimeError Memory_Table_Mark(FileNumber file, ViewNumber view, const Marking& marking) {
  return With_Memory_Range(file, view, [&](Storage& storage, const KeySet* set) {
    return storage.Demarcate(marking, set);
  });
}

RuntimeError Get_Position(FileNumber file, ViewNumber view, RecordPosition& position) {
  // Cleared first, so a failing call does not leave the caller's old position in place.
  position = {};
  return With_Open_View(
      file, view,
      [&](RecordFile& found, RecordView& own) { return found.GetPosition(own, position); },
      [&](RecordFile& found, FileGroup& group) {
        // Set before the test for emptiness, so the storage kind is filled in even when the group
        // has no current record.
        position.kind = found.Kind();
        return found.IsGroupEmpty(group) ? NoCurrentRecord : found.GroupPosition(group, position);
      });
}

// A view without a current record equals no position, not even an empty one.
bool Position_Equals(FileNumber file, ViewNumber view, RecordPosition position) {
  RecordPosition current;
  return !Failed(Get_Position(file, view, current)) && current == position;
}

int Compare_Positions(FileNumber file, ViewNumber view, RecordPosition a, RecordPosition b) {
  const ViewTarget target = Resolve_View(file, view);
  if (target.view == nullptr) return kPositionsNotComparable;
  // Equal numbers mean the same record, so no order has to be consulted; `kind` plays no part.
  // Different ones are compared in the group's order or else in that of key 1.
  if (a.number == b.number) return 0;
  if (target.group != nullptr) return target.file->CompareInGroup(*target.group, a, b);
  return target.file->ComparePositions(*target.view, {target.file->Def().Key(1)}, a, b);
}

// Unlike With_Key, this compares against the view that was asked for, even when the key is bound
// to another one.
int Key_Matches(FileNumber file, ViewNumber view, ViewNumber key, std::string_view bytes) {
  const KeyDef* definition = Get_Key_Def(file, key);
  const ViewTarget target = Resolve_View(file, view);
  if (definition == nullptr || target.view == nullptr) return kKeyNotComparable;
  return target.file->KeyMatches(*target.view, *definition, bytes);
}

bool Is_View_Empty(FileNumber file, ViewNumber view) {
  const ViewTarget target = Resolve_View(file, view);
  // An alias view counts as empty, as does a number that names no view.
  if (target.view == nullptr || target.isAlias) return true;
  return target.group != nullptr ? target.file->IsGroupEmpty(*target.group)
                                 : target.file->IsViewEmpty(*target.view);
}

bool Get_Current_Record(FileNumber file, ViewNumber view, uint32_t* number) {
  const ViewTarget target = Resolve_View(file, view);
  if (target.view == nullptr || !target.file->IsOpen()) return false;
  // A group that is served remotely is treated like a plain view here, so its own record state is
  // not asked for.
  const bool asksGroup =
      target.group != nullptr && !Is_Served_Remotely(*target.file, *target.group);
  if (!asksGroup) target.file->GetStorage()->MemoryCurrentRecordTest();  // it settles on a record
  if (number != nullptr)
    *number = target.file->Position(*target.view).value_or(RecordPosition{}).number;
  // For a plain view true says that the view exists and its file is open; whether it is on a
  // record shows in `number`.
  return !asksGroup || target.file->GroupHasRecord(*target.group);
}

std::optional<uint32_t> Current_Or_Count(FileNumber file, ViewNumber view, bool current) {
  const ViewTarget target = Resolve_View(file, view);
  // An unknown view or a closed file answers 0, so an empty optional can come only from the file's
  // own count.
  if (target.view == nullptr || !target.file->IsOpen()) return 0;
  return target.group != nullptr ? target.file->GroupCountOrOrdinal(*target.group, current)
                                 : target.file->CountOrOrdinal(*target.view, nullptr, current);
}

}  // namespace kiv
