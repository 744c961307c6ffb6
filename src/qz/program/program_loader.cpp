/*
 * Reads a program file from front to back into the shared Program_Tables. One reader in openFile
 * serves all the loading steps, and a step continues where the last one stopped, so the calls must
 * follow the file's layout. The header gives the counts and area sizes for the rest. The number
 * maps must precede file definitions and event flags, which go through Map_Number, and the
 * variables must precede the messages that refer to them. Failures go to the program host and come
 * back as false. Load_Name_Table reads to the end and closes the file.
 */
#include <algorithm>

#include "qz/program/bytecode.h"
#include "qz/program/format/item_layout.h"
#include "qz/program/format/records.h"
#include "qz/program/modules.h"
#include "qz/program/path_aliases.h"
#include "qz/program/program.h"
#include "qz/program/program_host.h"
#include "qz/program/program_tables.h"

namespace kiv {
namespace {

// Read, write, and create when missing.
constexpr uint16_t kDefaultOpenFlags = 0x43;

// The reader is built over bytes, so bytes has to be declared first, and the object is constructed
// in place in openFile. The budget starts from the file's size.
struct ProgramFile {
  explicit ProgramFile(std::string contents)
      : bytes(std::move(contents)), reader(bytes), budget(bytes.size()) {}

  const std::string bytes;
  ByteReader reader;
  DecodeBudget budget;
  std::optional<Record> previousViews;
};

std::optional<ProgramFile> openFile;

// Without an open file every read fails.
ProgramFile& Input() { return openFile ? *openFile : openFile.emplace(""); }

bool Require(bool condition, RuntimeError error) {
  if (!condition) Program_Host().RaiseError(error, {});
  return condition;
}

// Fills the table with what `decode` makes of each record. An entry that fails stays empty, and the
// error is raised once.
template <typename Entry, typename Decode>
bool Load_Table(std::vector<Entry>& table, size_t count, RuntimeError error, Decode decode) {
  ByteReader& reader = Input().reader;
  bool complete = true;
  table.clear();
  while (table.size() < count && reader.Ok()) {
    const auto record = Load_Record(reader);
    std::optional<Entry> entry = record ? decode(*record) : std::nullopt;
    complete = complete && entry;
    // A blank entry stands in for a failed record so that later ones keep their positions. With a
    // count of 5 and an undecodable third record, the table still gets 5 entries, the third blank,
    // and the result is false.
    table.push_back(entry ? std::move(*entry) : Entry{});
  }
  return Require(complete && table.size() == count, error);
}

// A definition with storage is followed by a record of its views. It has to be consumed here, or
// the next turn of Load_Table would take it for a definition.
std::optional<FileDef> Load_File_And_Views(const Record& record) {
  ProgramFile& input = Input();
  auto file = Decode_File(record, input.budget);
  if (!file || !file->storage) return file;
  const auto views = Load_Record_Repeatable(input.reader, input.previousViews);
  if (!views || !Decode_Views(*views, *file->storage, input.budget)) return std::nullopt;
  return file;
}

// The file's external name wins, then the storage's own name, then its default. The winner is
// written back to the file, so both end up with the same name.
void Settle_Names_And_Flags(FileDef& file, StorageDef& storage) {
  if (!file.externalName.empty()) {
    storage.name = file.externalName;
  } else if (storage.name.empty()) {
    storage.name = storage.defaultName;
  }
  file.externalName = storage.name;
  storage.openFlags = file.flags | kDefaultOpenFlags;
}

// Number 0 is refused because it marks a blank entry, and the mapped index must lie in 1 to
// fileCount. Reports skip these checks and the settling of names.
std::optional<FileDef> Load_Declared_File(const Record& record) {
  auto file = Load_File_And_Views(record);
  if (!file || file->number == 0) return std::nullopt;
  const size_t index = Map_Number(NumberKind::File, file->number);
  if (index == 0 || index > Program_Header().fileCount) return std::nullopt;
  if (file->storage) Settle_Names_And_Flags(*file, *file->storage);
  return file;
}

// Blank entries left by failed records have number 0 and are skipped. On duplicate numbers or
// names try_emplace keeps the first file.
void Index_Files(ProgramTables& tables) {
  for (size_t position = 0; position < tables.files.size(); ++position) {
    const FileDef& file = tables.files[position];
    if (file.number == 0) continue;
    tables.filesByNumber.try_emplace(file.number, position);
    if (!file.declaredName.empty()) tables.filesByName.try_emplace(file.declaredName, file.number);
  }
}

void Allocate_Global_Areas(ProgramTables& tables) {
  const auto& sizes = tables.header.areaSizes;
  tables.globalArea.assign(sizes[kGlobalSpace], '\0');
  for (std::string& buffer : tables.temporaryAreas) buffer.assign(sizes[kTemporarySpace], '\0');
  tables.messageArea.assign(sizes[kMessageSpace], '\0');
}

bool Load_Variables(std::vector<GlobalVariable>& table, size_t count, size_t areaSize) {
  return Load_Table(table, count, RuntimeError::VariableTableUnreadable,
                    [areaSize](const Record& record) -> std::optional<GlobalVariable> {
                      const auto item = Decode_Variable(record, areaSize, Input().budget);
                      if (!item) return std::nullopt;
                      return GlobalVariable{*item, Item_End(*item).value_or(0), record.body};
                    });
}

// True when the message's items all lie within its data. With areaOffset 100 and dataLength 20, an
// item of 10 bytes at 110 ends at 120 and fits; one at 115 does not.
bool Items_Lie_In_Message(const MessageDef& message) {
  for (size_t i = 0; i < message.itemCount; ++i) {
    const ItemDesc* item = Get_Var_Desc(message.firstItem + i, NumberKind::MessageVariable);
    if (item == nullptr || item->offset < message.areaOffset) return false;
    if (!Item_Fits(*item, size_t{message.areaOffset} + message.dataLength)) return false;
  }
  return true;
}

}  // namespace

// The two parts are joined without a separator, so the directory must bring its own.
bool Open_Program_File(std::string_view directory, std::string_view fileName) {
  auto bytes = Read_And_Hold(std::string(directory).append(fileName));
  if (bytes) Open_Program_Image(directory, std::move(*bytes));
  return bytes.has_value();
}

void Open_Program_Image(std::string_view directory, std::string bytes) {
  Program_Tables().directory = directory;
  openFile.emplace(std::move(bytes));
}

bool Read_Program_Header() {
  ByteReader& reader = Input().reader;
  const auto record = Load_Record(reader);
  auto header = record ? Decode_Header(*record) : std::nullopt;
  if (header && header->kind == ProgramHeader::kKindWithLengths) {
    const auto lengths = Load_Record(reader);
    if (!lengths || !Decode_Lengths(*lengths, *header)) header.reset();
  }
  if (!Require(header.has_value(), RuntimeError::ProgramHeaderUnreadable)) return false;

  Program_Tables().header = *header;
  // Both markers are checked before returning, so a file with two wrong markers raises two errors.
  // The header is already in the tables by then.
  const bool isProgram =
      Require(header->firstMarker == ProgramHeader::kFirstMarker, RuntimeError::NotAProgram);
  const bool isOurVersion = Require(header->secondMarker == ProgramHeader::kSecondMarker,
                                    RuntimeError::WrongProgramVersion);
  return isProgram && isOurVersion;
}

bool Read_Number_Maps() {
  Program_Tables().maps.Read(Input().reader);
  return Require(Input().reader.Ok(), RuntimeError::ProgramHeaderUnreadable);
}

bool Load_File_Definitions() {
  ProgramTables& tables = Program_Tables();
  constexpr auto kError = RuntimeError::FileDefinitionUnreadable;
  // A failure here does not end the step: the reports behind this table are still read, and the
  // areas still get their sizes.
  const bool files = Load_Table(tables.files, tables.header.fileCount, kError, Load_Declared_File);
  Index_Files(tables);
  Allocate_Global_Areas(tables);
  const bool reports =
      Load_Table(tables.reports, tables.header.reportCount, kError, Load_File_And_Views);
  return files && reports;
}

bool Load_Groups() {
  ProgramTables& tables = Program_Tables();
  // 0xFFFF says that there is no group table, so nothing is read; a count of 0 is an empty table.
  if (tables.header.groupCount == ProgramHeader::kNoGroupTable) return true;
  return Load_Table(tables.groups, tables.header.groupCount,
                    RuntimeError::GroupDefinitionUnreadable,
                    [](const Record& record) { return Decode_Group(record, Input().budget); });
}

bool Load_Var_Tables() {
  ProgramTables& tables = Program_Tables();
  const ProgramHeader& header = tables.header;
  const size_t largerArea =
      std::max(header.areaSizes[kGlobalSpace], header.areaSizes[kTemporarySpace]);
  const bool variables = Load_Variables(tables.variables, header.variableCount, largerArea);
  const bool messageVariables = Load_Variables(tables.messageVariables, header.messageVariableCount,
                                               header.areaSizes[kMessageSpace]);
  return variables && messageVariables;
}

bool Load_Message_Defs() {
  using Entry = std::optional<MessageDef>;
  ProgramTables& tables = Program_Tables();
  return Load_Table(
      tables.messages, tables.header.messageCount, RuntimeError::MessageDefinitionUnreadable,
      [&](const Record& record) -> std::optional<Entry> {
        Entry message =
            Decode_Message(record, tables.header.areaSizes[kMessageSpace], Input().budget);
        // The item count is charged before the walk over the items, so the budget also bounds the
        // work of Items_Lie_In_Message.
        if (!message || !Input().budget.Spend(message->itemCount)) return std::nullopt;
        if (!Items_Lie_In_Message(*message)) return std::nullopt;
        return message;
      });
}

bool Read_Event_Flags() {
  ProgramTables& tables = Program_Tables();
  ByteReader& reader = Input().reader;
  tables.eventFlags.assign(tables.header.eventCount, 0);
  while (const uint16_t event = reader.U16()) {
    const uint8_t flags = reader.U8();
    const size_t index = Map_Number(NumberKind::Event, event);
    if (index < tables.eventFlags.size()) tables.eventFlags[index] = flags;
  }
  return Require(reader.Ok(), RuntimeError::ProgramHeaderUnreadable);
}

bool Load_Source_Names() {
  ProgramTables& tables = Program_Tables();
  ByteReader& reader = Input().reader;
  for (size_t i = 0; i < tables.header.sourceCount && reader.Ok(); ++i) {
    const uint16_t number = reader.U16();
    tables.sourceNames[number] = reader.ZeroTerminated();
  }
  return Require(reader.Ok(), RuntimeError::ProgramHeaderUnreadable);
}

bool Load_Name_Table() {
  ByteReader& reader = Input().reader;
  // The table has no count and runs to the end of the file. If a name occurs twice, the last id
  // wins.
  while (reader.Remaining() >= sizeof(ObjectId)) {
    const ObjectId id = reader.U32();
    const std::string name(reader.ZeroTerminated());
    if (!name.empty()) Program_Tables().objectIds[name] = id;
  }
  // Taken before the reset, which destroys the reader that this reference points to.
  const bool complete = reader.Ok();
  openFile.reset();
  return Require(complete, RuntimeError::ProgramHeaderUnreadable);
}

void Free_Program_Tables() {
  openFile.reset();
  Program_Tables() = {};
  Free_Path_Aliases();
  Forget_Modules();
}

}  // namespace kiv
