// A next version that is announced but whose folder cannot be read.
#include <gmock/gmock.h>

#include "platform/file.h"
#include "support/children.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using test::Read_File;
using test::Write_File;
using testing::HasSubstr;
using testing::Not;

// update.ver announces a next version, but the folder versions/one/next version is never made. The
// launcher must explain this to the user and in the log, and start nothing, not even the installed
// version.
TEST(NextVersion, OneWhoseFolderIsMissingTellsWhyNothingStarts) {
  const fs::path base = fs::current_path() / "My App";
  // The script leaves a line in runs when started, so the absence of that file proves that it was
  // not.
  Write_File(base / "objetos/kiv", "#!/bin/sh\necho ran >> runs\n");
  fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
  Write_File(base / "objetos/cur.ver", "one\r\n");
  // The marker is empty: its presence is what counts.
  Write_File(base / "objetos/update.ver", "");

  const test::Outcome outcome =
      test::Run_Command({.program = test::System_Directory() / "runkiv",
                         .arguments = {"mesa", "DDIR=" + (base / "objetos").native()}});

  EXPECT_NE(outcome.exitCode, 0);
  EXPECT_THAT(outcome.errors, HasSubstr("next version"));
  EXPECT_THAT(outcome.errors, HasSubstr("The next version cannot be installed"))
      << "a start that does nothing says why";
  EXPECT_FALSE(fs::exists("runs"));
  // The marker has to survive, or the next start would no longer know of the pending version.
  EXPECT_TRUE(fs::exists(base / "objetos/update.ver"));
  EXPECT_THAT(Read_File(base / "maestros/hoy/qz.log"),
              HasSubstr("Error al mover archivos de la siguiente version"));
}

// Here the files of the next version can be moved in, but its program cannot be executed. No next
// version.aa is staged, and the launcher still gets as far as the first run.
TEST(NextVersion, OneWhoseFirstRunCannotStartSaysSoAndStaysPending) {
  const fs::path base = fs::current_path() / "My App";
  Write_File(base / "objetos/kiv", "#!/bin/sh\necho ran >> runs\n");
  fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
  Write_File(base / "objetos/cur.ver", "one\r\n");
  Write_File(base / "objetos/update.ver", "");
  // Downloads come without permissions, and this one is no program at all.
  Write_File(base / "versions/one/next version/objetos/kiv", "not a program\n");
  // Staged under versions/one, the version that is installed, although the files within are those
  // of version two.
  Write_File(base / "versions/one/next version/objetos/cur.ver", "two\r\n");

  const test::Outcome outcome =
      test::Run_Command({.program = test::System_Directory() / "runkiv",
                         .arguments = {"mesa", "DDIR=" + (base / "objetos").native()}});

  EXPECT_NE(outcome.exitCode, 0);
  EXPECT_THAT(outcome.errors, HasSubstr("The first run of the next version could not be started"))
      << "a start that does nothing says why";
  EXPECT_TRUE(fs::exists(base / "objetos/update.ver")) << "the next start runs it again";
  // This marker stands for a first run that has taken place, so it must not appear after one that
  // never began.
  EXPECT_FALSE(fs::exists(base / "objetos/updated.ver"));
  EXPECT_THAT(Read_File(base / "maestros/hoy/qz.log"),
              HasSubstr("Error al ejecutar la siguiente version"));
}

}  // namespace
}  // namespace kiv::runkiv
