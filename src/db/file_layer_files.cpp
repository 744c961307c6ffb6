// The part of file_layer.h that opens, closes and otherwise treats files as a whole.
#include "db/file_layer.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

using enum RuntimeError;

// Logs the outcome as a number, success included, so the result line follows a successful open or
// close too.
void Trace_Result(RuntimeError result) {
  if (Log_Wants(LogDetailFlags::Files)) {
    Log_Append({LogItem::Plain(" Resultado = "), LogItem::Integer(Error_Number(result))});
  }
}

// A failed open leaves the count alone, so the program may retry.
RuntimeError Open_First_Reference(RecordFile& file, OpenFlags flags, const OpenOptions& options) {
  Trace(LogDetailFlags::Files, "ABRIENDO {}", file.Name());
  const RuntimeError error = file.Open(flags, options);
  // The count is set rather than raised: both callers come here only when the file is not open, so
  // this is its first reference.
  if (!Failed(error)) file.SetOpenCount(1);
  Trace_Result(error);
  return error;
}

// The operation gets a reference and need not test for null. Get_File also notes the number as the
// one that error texts name, even when it names no file.
template <typename Operation>
RuntimeError With_File(FileNumber number, Operation operation) {
  RecordFile* file = Get_File(number);
  return file != nullptr ? operation(*file) : UnknownFile;
}

}  // namespace

// Opens a file through one of its views and puts that view on the first record. When the file is
// already open it only gains a reference, and the view keeps its current record.
OpenOutcome Open_File_View(FileNumber file, ViewNumber view, bool openFlag) {
  const ViewTarget target = Resolve_View(file, view);
  // An alias view exists only below the open count, so on a file with no references it ends here
  // as UnknownView.
  if (target.view == nullptr) return {UnknownView};
  RecordFile& opened = *target.file;
  if (opened.IsOpen()) {
    opened.SetOpenCount(opened.OpenCount() + 1);
    return {.wasOpen = true};
  }
  const OpenOptions options{.option = opened.HasFlag(kOpenMemoryOption), .openFlag = openFlag};
  if (const RuntimeError error = Open_First_Reference(opened, opened.Flags(), options);
      Failed(error))
    return {error};
  // A first read that fails, as on an empty file, does not fail the open: the view is cleared and
  // the caller still gets success.
  if (Failed(Read_First(file, view))) target.view->Clear();
  return {};
}

// For a group this takes two things, a reference on its file and an activation.
// Close_View_Or_Group gives both back.
OpenOutcome Open_View_Or_Group(FileNumber file, ViewNumber view) {
  if (view < kGroupBase) return Open_File_View(file, view);
  const FileGroup* declared = Get_Group(file, view);
  if (declared == nullptr) return {UnknownGroup};
  // Kept as a number so that a failed activation releases the same file number that was opened
  // here.
  const FileNumber groupFile = declared->def.file;
  if (const OpenOutcome opened = Open_File_View(groupFile, declared->def.view);
      Failed(opened.error))
    return opened;

  // Opening can run program code, which may have redirected either.
  const ViewTarget target = Resolve_View(file, view);
  const OpenOutcome activated = target.view != nullptr ? Activate_Group(*target.file, *target.group)
                                                       : OpenOutcome{UnknownGroup};
  // Without this the file would keep a reference for a group that did not become active.
  if (Failed(activated.error)) Release_File(groupFile);
  return activated;
}

// A `mode` of 0 stands for the file's declared flags. On a file that is already open, `mode` is
// not looked at and the call adds one reference.
RuntimeError Open_File(FileNumber file, OpenFlags mode, const OpenOptions& options) {
  return With_File(file, [&](RecordFile& opened) {
    if (!opened.IsOpen())
      return Open_First_Reference(opened, mode != 0 ? mode : opened.Flags(), options);
    Trace(LogDetailFlags::Files, "ABRIENDO {}", opened.Name());
    // RecordFile::Open does not run on this path, so the flag has to be handed to the storage
    // directly.
    if (options.openFlag) opened.GetStorage()->SetMemoryOpenFlag(true);
    opened.SetOpenCount(opened.OpenCount() + 1);
    return None;
  });
}

// Gives back one reference: a count of 3 becomes 2 and the file stays open, a count of 1 becomes 0
// and the file is closed. With no references left it does nothing and reports None.
RuntimeError Release_File(FileNumber file, bool clearOpenFlag) {
  return With_File(file, [&](RecordFile& released) {
    if (released.OpenCount() <= 0) return None;
    released.SetOpenCount(released.OpenCount() - 1);
    // The count is already 0 here, so the branch of Close_File that only lowers the count of a
    // memory file is not taken.
    return released.OpenCount() == 0 ? Close_File(file, clearOpenFlag) : None;
  });
}

RuntimeError Close_View_Or_Group(FileNumber file, ViewNumber view, Deactivation way) {
  if (view < kGroupBase) return Release_File(file);
  FileGroup* group = Get_Group(file, view);
  if (group == nullptr || group->file == nullptr) return None;
  const RuntimeError deactivated = group->file->DeactivateGroup(*group, way);
  // An unmatched close must stop before Release_File, or it would take away a reference that
  // belongs to another user of the file.
  if (deactivated == kGroupNotActive) return deactivated;
  const RuntimeError released = Release_File(group->def.file);
  // The file is released even when deactivating failed, but the deactivation's error is the one
  // reported.
  return Failed(deactivated) ? deactivated : released;
}

// Closes the file whatever its count, except a local memory file that still has several
// references. With a count of 3, such a file goes to 2 and stays open, while another kind goes to
// 0 and is closed.
RuntimeError Close_File(FileNumber file, bool clearOpenFlag) {
  return With_File(file, [&](RecordFile& closed) {
    if (!closed.IsOpen()) return None;
    Trace(LogDetailFlags::Files, "CERRANDO {}", closed.Name());
    if (closed.IsMemory() && !closed.IsRemote()) {
      // The flag is cleared before the count is examined, so it goes even when the file stays
      // open.
      if (clearOpenFlag) closed.GetStorage()->SetMemoryOpenFlag(false);
      if (closed.OpenCount() > 1) {
        closed.SetOpenCount(closed.OpenCount() - 1);
        Trace(LogDetailFlags::Files, "Resultado- Counter {}", closed.OpenCount());
        return None;
      }
    }
    // Done before Close, so a close that fails still leaves no references counted.
    closed.SetOpenCount(0);
    const RuntimeError error = closed.Close();
    Trace_Result(error);
    return error;
  });
}

// Takes a memory file with, say, 4 references down to 1 without closing it, so that the next
// release does close it.
RuntimeError Reset_Memory_Open_Count(FileNumber file) {
  return With_File(file, [](RecordFile& found) {
    if (found.IsMemory() && found.IsOpen() && found.OpenCount() > 1) found.SetOpenCount(1);
    return None;
  });
}

RuntimeError Create_File(FileNumber file, OpenFlags flags) {
  return With_File(file, [&](RecordFile& found) { return found.Create(flags); });
}

// A keyed file is closed first, and a failure there stops the deletion. Other kinds go straight to
// Erase.
RuntimeError Delete_File(FileNumber file) {
  return With_File(file, [&](RecordFile& found) {
    const RuntimeError closed = found.Kind() == StorageKind::Keyed ? Close_File(file) : None;
    return Failed(closed) ? closed : found.Erase();
  });
}

RuntimeError File_Exists(FileNumber file) {
  return With_File(file, [](RecordFile& found) { return found.StorageExists(); });
}

RuntimeError Empty_File(FileNumber file) {
  return With_File(file, [](RecordFile& found) { return found.IsOpen() ? found.Reinit() : None; });
}

RuntimeError Rebuild_File(FileNumber file) {
  return With_File(file, [](RecordFile& found) { return found.Rebuild(); });
}

RuntimeError Rename_File(FileNumber file, std::string_view newName) {
  return With_File(file, [&](RecordFile& found) { return found.Rename(newName); });
}

RuntimeError Set_File_Name(FileNumber file, std::string_view name) {
  return With_File(file, [&](RecordFile& found) {
    // The name can change only while the file is closed, so that it does not part from the storage
    // in use.
    if (found.IsOpen()) return FileIsOpen;
    found.SetName(name);
    return None;
  });
}

int Verify_Keyed_File(FileNumber file) {
  RecordFile* found = Get_File(file);
  return found != nullptr ? found->CheckKeys() : 0;
}

// The result tells whether the number names a file, not whether a record was saved or restored: a
// closed file also gives true.
bool Memory_File_Switch(FileNumber file, bool restore) {
  RecordFile* found = Get_File(file);
  if (found != nullptr && found->IsOpen()) found->GetStorage()->SaveOrRestoreMemoryRecord(restore);
  return found != nullptr;
}

bool Memory_Table_Indicator(FileNumber file) {
  RecordFile* found = Get_File(file);
  return found != nullptr && found->GetStorage() != nullptr &&
         found->GetStorage()->HasMemoryTable();
}

RuntimeError Flush_Files() {
  const RecordFile* failed = nullptr;
  // Goes over the declared objects and not the numbers, so redirection neither hides a file nor
  // flushes one twice. A failure does not end the loop; of several, the last is reported.
  for (const auto& file : Declared_Files()) {
    if (file->IsOpen() && Failed(file->GetStorage()->Flush())) failed = file.get();
  }
  if (failed == nullptr) return None;
  Get_File(failed->Number());  // for the error's text
  return ReadWriteFailed;
}

}  // namespace kiv
