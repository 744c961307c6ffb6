// The running program: its tables, and the loaders that fill them at start-up.
//
// Everything here belongs to the interpreter's thread. What a lookup returns stays where it is
// until Free_Program_Tables. The loaders raise their errors through ProgramHost.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qz/program/file_def.h"
#include "qz/program/message_def.h"
#include "qz/program/program_header.h"

namespace kiv {

// Opens `fileName` in `directory`, where the modules are too. Both are paths as programs write
// them, and the directory ends with a separator. False when it cannot be opened.
[[nodiscard]] bool Open_Program_File(std::string_view directory, std::string_view fileName);

// The same for a program file that is already in memory.
void Open_Program_Image(std::string_view directory, std::string bytes);

// The loaders, in the order of the file. Each answers false when it raised an error. They can all
// be called whatever went before: what could not be read is absent afterwards.
bool Read_Program_Header();
bool Read_Number_Maps();
bool Load_File_Definitions();  // with the reports and the global areas
bool Load_Groups();
bool Load_Var_Tables();
bool Load_Message_Defs();
bool Read_Event_Flags();
bool Load_Source_Names();
bool Load_Name_Table();  // closes the program file

// Also closes the module file.
void Free_Program_Tables();

const ProgramHeader& Program_Header();

// The path of a file in the program's directory.
std::string Program_Dir_Path(std::string_view fileName);

// The table index of a program number, or 0 for a number outside the map. Files, groups and
// variables count from 1, events from 0. The index is as the file gives it: check it before use.
uint16_t Map_Number(NumberKind kind, uint16_t number);

// In order of declaration, which for groups is that of their indexes. One that failed to load has
// number 0.
std::span<const FileDef> File_Defs();
std::span<const GroupDef> Group_Defs();
// Read with the program, as its file holds them; a report runs from its object, not from these.
std::span<const FileDef> Report_Defs();
const FileDef* Find_File_Def(FileNumber number);
const GroupDef* Find_Group_Def(ViewNumber number);

// The number of the n-th declared file, from 1; 0 when there is none.
FileNumber File_Number_At(size_t position);
// By declared name, ignoring case; 0 when there is none.
FileNumber Find_File_By_Name(std::string_view name);
// Changes a definition's external name. The record store is not told.
void Set_External_Name(FileNumber number, std::string_view name);

// From 0; null when there is none.
MessageDef* Get_Message_Def(size_t index);

inline constexpr uint8_t kEventBroadcast = 0x01;
// The flags of the event with this table index.
uint8_t Event_Flags(size_t index);

// Empty when the source has no name.
std::string_view Source_Name(uint16_t number);

// By exact name; 0 when there is none.
ObjectId Find_Object_Id(std::string_view name);

// Area 0, the current buffer of area 1, or area 2. A spare zero byte follows each.
std::span<char> Global_Area(uint16_t space);

// Makes buffer 0 or 1 of area 1 current and returns the former choice.
int Select_Global_Area1(int buffer);
// The buffer of area 1 that is current.
int Current_Global_Area1();

// The variable `item` of a global space, and its area, inside which it lies. Null when there is
// none.
const ItemDesc* Global_Var_Desc(uint16_t space, uint16_t item, std::span<char>& area);

// By index from 1 in the table of NumberKind::Variable or MessageVariable; null when there is none.
const ItemDesc* Get_Var_Desc(size_t index, NumberKind table);

}  // namespace kiv
