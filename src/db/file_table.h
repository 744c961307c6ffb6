// The program's files and groups by number.
//
// A view number names an own view, an alias view (from 20000) or a group (from 31000), which stands
// for its view. Lookups answer null for what does not exist and raise nothing. Interpreter thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "db/groups/file_group.h"
#include "db/record_file.h"

namespace kiv {

// --- Start-up and shut-down. The definitions must last until the tables are freed.

// Starts the keyed-file engine and makes an object for each definition that has a storage record.
void Init_File_Table(std::span<const FileDef> files);
void Set_Group_Table(std::span<const GroupDef> groups);
// Ends the active groups, closes what is still open and frees both tables.
void Free_File_Tables();
// Lets the trace log name files and take their storage errors. Init_File_Table does it too.
void Connect_File_Table_To_Log();

// In the order of their declaration, whatever has been redirected.
std::span<const std::unique_ptr<RecordFile>> Declared_Files();

// --- Lookups. Each makes its file the one that error texts name.

RecordFile* Get_File(FileNumber file);
// Alias view 20000 + k exists only while the file has more than k open references.
RecordView* Get_View(FileNumber file, ViewNumber view);
FileGroup* Get_Group(FileNumber file, ViewNumber group);
// `key` counts from 30001, own keys first.
const KeyDef* Get_Key_Def(FileNumber file, ViewNumber key);
const ItemDesc* Get_Field_Desc(FileNumber file, ViewNumber view, uint16_t field);
// 523 no such file, 510 not open, 527 no such view.
RuntimeError Get_View_Record(FileNumber file, ViewNumber view, std::span<char>& record);

// Everything that a pair of numbers names. `view` is null when that is nothing.
struct ViewTarget {
  RecordFile* file = nullptr;
  RecordView* view = nullptr;
  FileGroup* group = nullptr;
  bool isAlias = false;
};
ViewTarget Resolve_View(FileNumber file, ViewNumber view);

// Identifies what a control shows; a group's changes with each activation. 0 for no view.
uint32_t View_Handle(FileNumber file, ViewNumber view);
// The file's references, or the group's activations.
int Open_Count(FileNumber file, ViewNumber view);

enum class FileSearch { PublishedOnly, All };
// The first file with that code. With a `wanted` number, those more than two above it are passed
// over.
RecordFile* Find_File_By_Code(uint16_t code, FileSearch search = FileSearch::PublishedOnly,
                              FileNumber wanted = 0);

// From now on `file` names the object declared as `other`.
void Redirect_File(FileNumber file, FileNumber other);
// The same, and `group` names the group declared as `otherGroup` when both are groups.
void Redirect_File_And_Group(FileNumber file, FileNumber other, ViewNumber group,
                             ViewNumber otherGroup);

// The storage's own number for the last failure of the file looked up last. Reading clears it.
int Last_Storage_Error();

}  // namespace kiv
