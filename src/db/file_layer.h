// Files and records by the numbers that programs use: the door for statements, built-ins, controls
// and remote readers. It chooses between a view and a group and counts open references.
//
// Interpreter thread only. Errors are answered, never raised: 531 for no such file, 527 for no such
// view, 525 for a record operation on a file that is not open, and the storage's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "db/file_table.h"

namespace kiv {

// --- Opening and closing

// Adds a reference. The first opens the file and reads the view's first record, or clears the
// buffer.
OpenOutcome Open_File_View(FileNumber file, ViewNumber view, bool openFlag = true);
// The same; a group is also activated.
OpenOutcome Open_View_Or_Group(FileNumber file, ViewNumber view);
// Adds a reference. With no `mode` the file's own open flags hold.
RuntimeError Open_File(FileNumber file, OpenFlags mode = 0, const OpenOptions& options = {});

// Drops a reference; the last closes the file.
RuntimeError Release_File(FileNumber file, bool clearOpenFlag = true);
RuntimeError Close_View_Or_Group(FileNumber file, ViewNumber view,
                                 Deactivation way = Deactivation::Normal);
// Closes at once; a local memory file with further references only loses one.
RuntimeError Close_File(FileNumber file, bool clearOpenFlag = true);
RuntimeError Reset_Memory_Open_Count(FileNumber file);

// --- Reading

// The way View takes whatever the number names.
RuntimeError Read_Record(FileNumber file, ViewNumber view, LookupWay way, ReadMode mode,
                         int32_t count = 0, LockMode lock = LockMode::Read);
RuntimeError Read_First(FileNumber file, ViewNumber view);
RuntimeError Read_Last(FileNumber file, ViewNumber view);
RuntimeError Read_Previous(FileNumber file, ViewNumber view);
RuntimeError Read_Next(FileNumber file, ViewNumber view);
// `key` counts from 30001 (528 when there is none). A key of one view reads into that one.
RuntimeError Read_By_Key(FileNumber file, ViewNumber view, ViewNumber key, ReadMode mode,
                         std::string_view value = {}, LockMode lock = LockMode::Read);
RuntimeError Read_In_Key_Set(FileNumber file, ViewNumber view, ViewNumber key, ReadMode mode,
                             std::string_view prefix, LockMode lock = LockMode::Read);
RuntimeError Reread_Record(FileNumber file, ViewNumber view);
RuntimeError Read_At_Position(FileNumber file, ViewNumber view, RecordPosition position);
RuntimeError Position_At_Percent(FileNumber file, ViewNumber view, int percent);

// Whether a read that failed so only says that a walk is over: no record follows in the file, the
// key set or the group, or the one that the walk comes back to has gone. Any other failure (a
// damaged file, a lost server, a time-out) is the walk's error, and must reach the program as the
// same read alone would.
constexpr bool Ends_Walk(RuntimeError error) {
  return error == RuntimeError::EndOfFile || error == RuntimeError::OutsideKeySet ||
         error == RuntimeError::RecordNotFound;
}

// While it is on, a Read_Record that fails with 517 answers no error.
void Set_Read_Error_Ignored(bool on);

// --- Changing records

RuntimeError Write_Record(FileNumber file, ViewNumber view, WriteFlags flags = 0);
RuntimeError Append_Record(FileNumber file, ViewNumber view);
RuntimeError Rewrite_Record(FileNumber file, ViewNumber view, WriteFlags flags = 0);
// The next record, or else the one before, becomes current. 537 without a current record.
RuntimeError Delete_Record(FileNumber file, ViewNumber view, WriteFlags flags = 0);

// "NUMERAR" and "DEMARCAR": memory files only; other kinds do nothing. 1 when there is no such
// view.
RuntimeError Memory_Table_Op(FileNumber file, ViewNumber view, const Numbering& numbering);
RuntimeError Memory_Table_Mark(FileNumber file, ViewNumber view, const Marking& marking);

// --- Questions

RuntimeError Get_Position(FileNumber file, ViewNumber view, RecordPosition& position);
bool Position_Equals(FileNumber file, ViewNumber view, RecordPosition position);
// -1, 0 or 1 in the order of key 1 or of the group; kPositionsNotComparable.
int Compare_Positions(FileNumber file, ViewNumber view, RecordPosition a, RecordPosition b);
// Below, at or above 0 as the current record's key value compares with the bytes;
// kKeyNotComparable.
int Key_Matches(FileNumber file, ViewNumber view, ViewNumber key, std::string_view bytes);
// Also true for an alias view, a closed file and what does not exist.
bool Is_View_Empty(FileNumber file, ViewNumber view);
// The number of the position of the view underneath (0 when it has none). False when the file is
// closed, or the record lies outside the group.
bool Get_Current_Record(FileNumber file, ViewNumber view, uint32_t* number = nullptr);
// The place of the current record, from 1, or the number of records. 0 when closed. None when the
// file cannot be read, which the caller raises as ReadWriteFailed, as the same read would be: a
// file that another process holds for too long is never an empty one.
std::optional<uint32_t> Current_Or_Count(FileNumber file, ViewNumber view, bool current);

// --- Files as a whole

RuntimeError Create_File(FileNumber file, OpenFlags flags = 0);
RuntimeError Delete_File(FileNumber file);  // a keyed file is closed first
RuntimeError File_Exists(FileNumber file);  // no error when it does
RuntimeError Empty_File(FileNumber file);   // nothing to do when closed
RuntimeError Rebuild_File(FileNumber file);
RuntimeError Rename_File(FileNumber file,
                         std::string_view newName);  // the object keeps its old name
RuntimeError Set_File_Name(FileNumber file, std::string_view name);  // 551 while open
int Verify_Keyed_File(FileNumber file);                              // the number of problems
// Saves a memory file's current record, or restores it. False when there is no such file.
bool Memory_File_Switch(FileNumber file, bool restore);
// Whether a memory file has its table.
bool Memory_Table_Indicator(FileNumber file);
// Puts every open file on the disk; 517 when one could not be.
RuntimeError Flush_Files();

}  // namespace kiv
