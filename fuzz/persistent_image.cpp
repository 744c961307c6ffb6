// Any image loads into a sound table, and what that table saves loads again unchanged.
#include <cstdlib>

#include "db/memory/memory_storage.h"
#include "db/support/record_files.h"
#include "scratch_directory.h"

namespace kiv::builder {
namespace {

// Opens a persistent memory table from the input, closes it, and opens it again from what the
// close saved. Each pass walks index 2, the descending one with duplicates, and looks every record
// up by its number, which must lead to the same object. The table's checksum is taken before the
// close, and both passes must give the same one. The image has to be on the disk before the first
// pass.
uint32_t Load_And_Save(const test::Records& records) {
  if (Failed(records.Open())) std::abort();
  const std::shared_ptr<FileMem> table = Memory_Table_Of(*Get_File(records.file));
  for (uint32_t ordinal = 1; ordinal <= table->RecordCount(); ++ordinal) {
    const MemRecord* record = table->NthRecord(2, ordinal);
    if (record == nullptr || table->RecordByNumber(record->number) != record) std::abort();
  }
  const uint32_t checksum = table->TableChecksum();
  records.Close();
  return checksum;
}

void Fuzz(std::string_view image) {
  const test::InScratchDirectory scratch;
  Install_Memory_Files();
  ProgramBuilder program;
  const FileHandle file = program.MemoryFile("tabla", {Text("a", 2), Decimal("b", 1)}, Key("a"),
                                             Key(Descending("b")).Duplicates());
  file.Storage().attributes |= StorageDef::kPersistent;
  const test::DeclaredFiles declared({file});
  test::Write_File("persistentes_s/tabla", image);
  const uint32_t loaded = Load_And_Save(file);
  // Nothing rewrites the image in between, so this pass reads what the first one left.
  if (Load_And_Save(file) != loaded) std::abort();
}

}  // namespace
}  // namespace kiv::builder

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::builder::Fuzz({reinterpret_cast<const char*>(data), size});
  return 0;
}
