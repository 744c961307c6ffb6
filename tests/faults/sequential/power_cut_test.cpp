// A power cut after an insert or delete in the middle of a sequential file brings back no journal
// that is over: finished again over the file, it would cut or undo what was written since.
#include <gmock/gmock.h>

#include "faults/sequential/list_file.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;

TEST(SequentialPowerCut, AJournalThatIsOverDoesNotComeBack) {
  test::Installation installation;
  test::Write_File(installation / "lista", "AAAABBBBCCCC");
  ProgramBuilder deleter;
  const FileHandle deleted = deleter.SequentialFile("lista", {Text("nombre", 4)});
  deleter.Start([&](Code& code) {
    code.Open(deleted);
    code.Read(deleted, Numbered(2));
    code.Delete(deleted);
    code.Close(deleted);
  });
  ASSERT_EQ(
      installation.Run(deleter, {.environment = test::Unsynced_Removals("lista-journal")}).exitCode,
      0);

  fs::current_path(installation.Directory());
  const ListFile lista;
  const test::Records& list = lista.list;
  ASSERT_EQ(list.Open(), None);
  ASSERT_EQ(list.Append({"DDDD"}), None);
  ASSERT_EQ(Flush_Files(), None);
  ASSERT_EQ(list.Close(), None);

  // The power goes: what the disk may still hold of the journal's removal comes back.
  if (fs::exists("lista-journal.unsynced")) fs::rename("lista-journal.unsynced", "lista-journal");
  EXPECT_EQ(lista.RecordsOnOpening(), 3U);
  EXPECT_EQ(test::Read_File("lista"), "AAAACCCCDDDD");
}

}  // namespace
}  // namespace kiv::builder
