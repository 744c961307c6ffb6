// From what a ProgramBuilder has collected to the bytes of its files.
#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "builder/program_builder.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "qz/base/start_configuration.h"
#include "qz/program/format/module_file.h"
#include "qz/program/format/number_maps.h"
#include "qz/program/format/records.h"

namespace kiv::builder {
namespace {

uint16_t Count_Of(const auto& table) { return static_cast<uint16_t>(table.size()); }

// Everything was numbered in order of declaration.
NumberMaps Make_Number_Maps(const ProgramHeader& header) {
  NumberMaps maps;
  const auto number = [&maps](NumberKind kind, int count, int firstNumber, int firstIndex) {
    for (int i = 0; i < count; ++i) {
      maps.Set(kind, static_cast<uint16_t>(firstNumber + i), static_cast<uint16_t>(firstIndex + i));
    }
  };
  number(NumberKind::Group, header.groupCount, kGroupBase + 1, 1);
  number(NumberKind::File, header.fileCount, 1, 1);
  // Event numbers start at 1 but their indexes at 0, so event 1 maps to 0. The other kinds map
  // their first number to index 1.
  number(NumberKind::Event, header.eventCount, 1, 0);
  number(NumberKind::Variable, header.variableCount, 1, 1);
  number(NumberKind::MessageVariable, header.messageVariableCount, 1, 1);
  return maps;
}

void Save_Files(ByteWriter& out, const std::deque<FileDef>& files) {
  // Kept outside the loop so that what one file's views leave here is at hand for the next; a file
  // without storage does not touch it.
  std::optional<Record> previousViews;
  for (const FileDef& file : files) {
    Save_Record(out, Encode_File(file));
    if (file.storage) Save_Record_Repeatable(out, Encode_Views(*file.storage), previousViews);
  }
}

void Save_Event_Flags(ByteWriter& out, const std::vector<uint8_t>& flags) {
  for (size_t i = 0; i < flags.size(); ++i) {
    // Events without flags are left out. Flags {0, 1} give number 2, flag 1 and then the closing
    // 0, which cannot be mistaken for an event because their numbers start at 1.
    if (flags[i] != 0) out.U16(static_cast<uint16_t>(i + 1)).U8(flags[i]);
  }
  out.U16(0);
}

std::string Module_Entry(const ObjectDef& object) {
  ByteWriter out;
  Save_Record(out.ZeroTerminated(object.name), Encode_Object(object));
  return out.Take();
}

std::string Module_Entry(const ProcedureDef& procedure) {
  if (!procedure.code)
    throw std::logic_error(fmt::format("'{}' was declared but not defined", procedure.name));
  ByteWriter out;
  Save_Record(out, Encode_Procedure(procedure));
  return out.Take();
}

}  // namespace

ProgramHeader ProgramBuilder::CompletedHeader() const {
  // Completes a copy, so the builder is unchanged and can go on collecting after a write.
  ProgramHeader header = header_;
  if (header.lineLength != 0 || header.textLength != 0)
    header.kind = ProgramHeader::kKindWithLengths;
  // Each file counts as keyed here, whatever its storage kind.
  header.fileCount = header.keyedFileCount = Count_Of(files_);
  header.groupCount = Count_Of(groups_);
  header.variableCount = Count_Of(variables_);
  header.messageVariableCount = Count_Of(messageArea_.Placed());
  header.messageCount = Count_Of(messages_);
  header.eventCount = Count_Of(eventFlags_);
  // Message numbers and reserved resources share one range, never empty: 3 messages alone give 3,
  // and a single call of Resource() raises it to 257.
  header.resourceCount = std::max<uint16_t>({1, header.messageCount, resourceCount_});
  header.sourceCount = Count_Of(sources_);
  header.areaSizes = {globalArea_.Size(), temporaryArea_.Size(), messageArea_.Size()};
  return header;
}

// The order of these sections is the format. Groups, variables and messages follow one another
// with no mark between them, so the header's counts must come from the same containers that are
// saved here. Variables go before message items, each in order of declaration, as the number maps
// assume.
std::string ProgramBuilder::ProgramFile() const {
  const ProgramHeader header = CompletedHeader();
  ByteWriter out;
  Save_Record(out, Encode_Header(header));
  if (header.kind == ProgramHeader::kKindWithLengths) Save_Record(out, Encode_Lengths(header));
  Make_Number_Maps(header).Write(out);
  Save_Files(out, files_);
  for (const GroupDef& group : groups_) Save_Record(out, Encode_Group(group));
  for (const ItemDesc& item : variables_) Save_Record(out, Encode_Variable(item));
  for (const ItemDesc& item : messageArea_.Placed()) Save_Record(out, Encode_Variable(item));
  for (const MessageDef& message : messages_) Save_Record(out, Encode_Message(message));
  Save_Event_Flags(out, eventFlags_);
  for (size_t i = 0; i < sources_.size(); ++i) {
    out.U16(static_cast<uint16_t>(i + 1)).ZeroTerminated(From_Utf8(sources_[i]));
  }
  for (const auto& [id, object] : objects_) {
    // Nameless objects are missing from this list of names, but their definitions still go into
    // the module files.
    if (!object.name.empty()) out.U32(id).ZeroTerminated(object.name);
  }
  return out.Take();
}

std::string ProgramBuilder::ProgramFileName() const {
  return name_ + StartConfiguration{}.programExtension;
}

std::map<std::string, std::string> ProgramBuilder::Files() const {
  // Sorted by module and then by id. Objects and procedures can share a module's map because their
  // ids come from one serial.
  std::map<ModuleNumber, std::map<ObjectId, std::string>> modules;
  for (const auto& [id, object] : objects_) modules[Module_Of(id)][id] = Module_Entry(object);
  for (const auto& [id, procedure] : procedures_)
    modules[Module_Of(id)][id] = Module_Entry(procedure);

  std::map<std::string, std::string> files = {{ProgramFileName(), ProgramFile()}};
  // A module gets a file if something is stored in it; the start object sees to that for module 1.
  for (const auto& [number, entries] : modules)
    files[Module_File_Name(number)] = ModuleFile::Assemble(entries);
  return files;
}

void ProgramBuilder::WriteTo(const std::filesystem::path& systemDirectory) const {
  const fs::path folder = systemDirectory / name_;
  fs::create_directories(folder);
  // The contents are complete before the first file is opened, so a procedure without code throws
  // while the old files are still whole. A failed write, however, leaves those already written in
  // place.
  for (const auto& [name, bytes] : Files()) {
    // Qualified because the member function File hides the class in here.
    kiv::File file;
    if (Failed(file.Open(folder / name, O_WRONLY | O_CREAT | O_TRUNC)) ||
        Failed(file.Write(bytes))) {
      throw std::runtime_error(fmt::format("cannot write {}", (folder / name).string()));
    }
  }
}

int Sample_Main(int argc, char** argv, const ProgramBuilder& program) {
  if (argc != 2) {
    fmt::print(stderr, "usage: {} SYSTEM_DIRECTORY\n", argv[0]);
    return EXIT_FAILURE;
  }
  program.WriteTo(argv[1]);
  return EXIT_SUCCESS;
}

}  // namespace kiv::builder
