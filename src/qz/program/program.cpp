#include "qz/program/program.h"

#include "qz/program/bytecode.h"
#include "qz/program/program_tables.h"

namespace kiv {
namespace {

ProgramTables tables;

template <typename T>
T* Element_From_One(std::vector<T>& table, size_t index) {
  return index >= 1 && index <= table.size() ? &table[index - 1] : nullptr;
}

FileDef* File_Def(FileNumber number) {
  const auto found = tables.filesByNumber.find(number);
  return found != tables.filesByNumber.end() ? &tables.files[found->second] : nullptr;
}

const GlobalVariable* Variable_At(size_t index, NumberKind table) {
  const GlobalVariable* variable = Element_From_One(
      table == NumberKind::MessageVariable ? tables.messageVariables : tables.variables, index);
  return variable != nullptr && variable->record ? variable : nullptr;
}

}  // namespace

ProgramTables& Program_Tables() { return tables; }

const ProgramHeader& Program_Header() { return tables.header; }

std::string Program_Dir_Path(std::string_view fileName) {
  return tables.directory + std::string(fileName);
}

uint16_t Map_Number(NumberKind kind, uint16_t number) { return tables.maps.Index(kind, number); }

std::span<const FileDef> File_Defs() { return tables.files; }

std::span<const GroupDef> Group_Defs() { return tables.groups; }

std::span<const FileDef> Report_Defs() { return tables.reports; }

const FileDef* Find_File_Def(FileNumber number) { return File_Def(number); }

const GroupDef* Find_Group_Def(ViewNumber number) {
  const GroupDef* group = Element_From_One(tables.groups, Map_Number(NumberKind::Group, number));
  return group != nullptr && group->number != 0 ? group : nullptr;
}

FileNumber File_Number_At(size_t position) {
  const FileDef* file = Element_From_One(tables.files, position);
  return file != nullptr ? file->number : 0;
}

FileNumber Find_File_By_Name(std::string_view name) {
  const auto found = tables.filesByName.find(name);
  return found != tables.filesByName.end() ? found->second : 0;
}

void Set_External_Name(FileNumber number, std::string_view name) {
  if (FileDef* file = File_Def(number)) file->externalName = name;
}

MessageDef* Get_Message_Def(size_t index) {
  return index < tables.messages.size() && tables.messages[index] ? &*tables.messages[index]
                                                                  : nullptr;
}

uint8_t Event_Flags(size_t index) {
  return index < tables.eventFlags.size() ? tables.eventFlags[index] : 0;
}

std::string_view Source_Name(uint16_t number) {
  const auto found = tables.sourceNames.find(number);
  return found != tables.sourceNames.end() ? found->second : std::string_view();
}

ObjectId Find_Object_Id(std::string_view name) {
  const auto found = tables.objectIds.find(std::string(name));
  return found != tables.objectIds.end() ? found->second : 0;
}

std::span<char> Global_Area(uint16_t space) {
  switch (space) {
    case kTemporarySpace: return tables.temporaryAreas[tables.currentTemporaryArea];
    case kMessageSpace: return tables.messageArea;
    default: return tables.globalArea;
  }
}

int Select_Global_Area1(int buffer) {
  return std::exchange(tables.currentTemporaryArea, buffer != 0 ? 1 : 0);
}

int Current_Global_Area1() { return tables.currentTemporaryArea; }

const ItemDesc* Global_Var_Desc(uint16_t space, uint16_t item, std::span<char>& area) {
  const NumberKind table =
      space == kMessageSpace ? NumberKind::MessageVariable : NumberKind::Variable;
  const GlobalVariable* variable = Variable_At(Map_Number(table, item), table);
  area = Global_Area(space);
  // A descriptor does not say to which of the first two areas it belongs; only the reference does.
  return variable != nullptr && variable->end <= area.size() ? &variable->item : nullptr;
}

const ItemDesc* Get_Var_Desc(size_t index, NumberKind table) {
  const GlobalVariable* variable = Variable_At(index, table);
  return variable != nullptr ? &variable->item : nullptr;
}

}  // namespace kiv
