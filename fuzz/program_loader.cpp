// Program files, module files and single records.
#include <algorithm>

#include "qz/program/format/module_file.h"
#include "qz/program/format/number_maps.h"
#include "qz/program/format/records.h"
#include "qz/program/object_def.h"
#include "qz/program/procedure_def.h"
#include "qz/program/program.h"
#include "qz/program/program_host.h"

namespace kiv {
namespace {

// Sends the input to the readers of the program format, by a first byte of 'P' for a whole
// program, 'M' for a module and anything else for a bare record. A program is loaded step by step
// into global tables, its variables are written to, and the tables are freed again. The other two
// ways end in Decode_As_Everything, which tries one record as each kind of definition, whatever it
// was meant to be.
constexpr uint16_t kMappedNumbers = 16;
constexpr uint16_t kAreaSize = 256;

// RaiseError does nothing, so an error reported through it does not by itself stop the loading
// steps that follow.
class SilentHost : public ProgramHost {
  void RaiseError(RuntimeError, std::string_view) override {}
  void ServerLost() override {}
  bool MayLoadObjects() const override { return true; }
  void FileRedirected(FileNumber, std::string_view) override {}
  void CloseWindowsOfModule(ModuleNumber) override {}
};

// The number maps are too long to be fuzzed, so they are put in after the header.
std::string With_Number_Maps(ByteReader input) {
  NumberMaps maps;
  for (uint16_t number = 1; number <= kMappedNumbers; ++number) {
    for (NumberKind kind :
         {NumberKind::File, NumberKind::Event, NumberKind::Variable, NumberKind::MessageVariable}) {
      // Each number stands for itself, from 1 to 16 in these four kinds.
      maps.Set(kind, number, number);
    }
  }
  // Called only to move the reader past the header record. If that ends at byte 40, the maps go in
  // after the first 40 bytes, and the rest of the input follows them.
  Load_Record(input);
  ByteWriter image;
  maps.Write(image.Bytes(input.All().substr(0, input.Position())));
  return image.Bytes(input.Rest()).Take();
}

void Fuzz_Program(std::string_view bytes) {
  static SilentHost host;
  Set_Program_Host(&host);
  Open_Program_Image("", With_Number_Maps(ByteReader(bytes)));
  // The order matters: the header comes first, and the number maps are read from where
  // With_Number_Maps put them.
  for (auto step :
       {Read_Program_Header, Read_Number_Maps, Load_File_Definitions, Load_Groups, Load_Var_Tables,
        Load_Message_Defs, Read_Event_Flags, Load_Source_Names, Load_Name_Table}) {
    step();
  }
  // Offsets and lengths come from the input, so each item found is filled to its full length; a
  // descriptor that reached beyond its area would show up as a bad write. Number 0 is asked for
  // too, although the maps start at 1.
  for (uint16_t space = 0; space < 3; ++space) {
    for (uint16_t number = 0; number <= kMappedNumbers; ++number) {
      std::span<char> area;
      if (const ItemDesc* item = Global_Var_Desc(space, number, area))
        std::fill_n(area.data() + item->offset, item->length, 'x');
    }
  }
  Free_Program_Tables();
}

void Decode_As_Everything(const Record& record) {
  DecodeBudget budget(record.body->size());
  Decode_Object(record);
  Decode_Procedure(record);
  Decode_Header(record);
  Decode_File(record, budget);
  Decode_Group(record, budget);
  Decode_Variable(record, kAreaSize, budget);
  Decode_Message(record, kAreaSize, budget);
  StorageDef storage;
  storage.recordLength = kAreaSize;
  std::ignore = Decode_Views(record, storage, budget);
}

void Fuzz_Module(std::string_view bytes) {
  const auto module = ModuleFile::Parse(std::string(bytes));
  // Only entry 0 is decoded; a module that does not parse, or has no such entry, ends here
  // quietly.
  auto entry = module ? module->Find(0) : std::nullopt;
  if (const auto record = entry ? Load_Record(*entry) : std::nullopt) Decode_As_Everything(*record);
}

// Whatever could be a pointer is one, which reaches the inner structures quickly.
void Fuzz_Record(std::string_view body) {
  Record record{std::make_shared<const std::string>(body), {}};
  // Slots advance by single bytes, so pointers at odd offsets and overlapping ones are tried as
  // well. A target equal to the body's size is kept, which points just past the end.
  for (uint32_t slot = 0; slot + kSlotSize <= body.size(); ++slot) {
    const auto target = Load<uint32_t>(body.data() + slot);
    if (target != 0 && target <= body.size()) record.relocations.push_back(slot);
  }
  Decode_As_Everything(record);
}

}  // namespace
}  // namespace kiv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::ByteReader input({reinterpret_cast<const char*>(data), size});
  switch (input.U8()) {
    case 'P': kiv::Fuzz_Program(input.Rest()); break;
    case 'M': kiv::Fuzz_Module(input.Rest()); break;
    default: kiv::Fuzz_Record(input.Rest()); break;
  }
  return 0;
}
