// The launcher notes every move of an update in a folder of its own, so that a kill or a power cut
// in the middle is put right by the next start. Notes whose folder may not be on the disk could be
// lost with a power cut while the moves they tell of stay: such an update is not begun.
#include <gmock/gmock.h>

#include "faults/launcher/installed_trees.h"
#include "support/children.h"
#include "support/failing_files/failing_files.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using test::Read_File;
using test::Write_File;

TEST(UpdateNotes, AnUpdateWhoseNotesFolderCannotBeSyncedIsNotBegun) {
  test::Set_Variable("QZ_BACKSTEP_KEY", "support");
  const fs::path base = fs::current_path() / "My App";
  Write_File(base / "objetos/kiv", Program_Text("v1"));
  fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
  Write_File(base / "objetos/cur.ver", "one\r\n");
  Write_File(base / "objetos/mesa/a.fed", "old a");
  fs::create_directories(base / "maestros/hoy");
  const fs::path update = base / "versions/one/mesa";
  Write_File(update / "objetos/kiv", Program_Text("v2"));
  Write_File(update / "objetos/cur.ver", "two\r\n");
  Write_File(update / "objetos/mesa/a.fed", "new a");
  Write_File(update / "do.copy", "ACTUALIZA");
  fs::copy(base / "objetos", "earlier", fs::copy_options::recursive);

  const auto run = [&](const std::vector<std::string>& failing) {
    Write_File("typed", "");
    File input;
    input.Open("typed", O_RDONLY);
    return test::Run_Command({.program = test::System_Directory() / "runkiv",
                              .arguments = {"Mesa", "DDIR=" + (base / "objetos").native()},
                              .environment = failing,
                              .input = input.Get()});
  };
  // The folder that holds the notes' own, once it is made.
  const test::Outcome failed = run(test::Sync_Failing_Once("My App/versions"));
  EXPECT_EQ(failed.exitCode, 1) << failed.errors;
  ASSERT_TRUE(test::Wait_Until([] { return !Read_File("runs").empty(); }));
  EXPECT_EQ(Read_File("runs"), "v1 mesa\n");
  EXPECT_EQ(Differences("earlier", base / "objetos"), "");
  const std::string log = Read_File(base / "maestros/hoy/qz.log");
  EXPECT_THAT(log, testing::HasSubstr("no se pudo sincronizar"));
  EXPECT_THAT(log, testing::HasSubstr("Error preparando la actualizacion"));

  // On a sound disk the next start installs it.
  fs::remove("runs");
  EXPECT_EQ(run({}).exitCode, 1);
  ASSERT_TRUE(test::Wait_Until([] { return !Read_File("runs").empty(); }));
  EXPECT_EQ(Read_File("runs"), "v2 mesa\n");
}

}  // namespace
}  // namespace kiv::runkiv
