// The generations make room for an update that the launcher applies. Where a generation cannot
// move up, the launcher says so, rather than adding the update to the generation of another.
#include <gmock/gmock.h>

#include "support/children.h"
#include "support/failing_files/failing_files.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using test::Read_File;
using test::Write_File;
using testing::HasSubstr;
using testing::Not;

// Runs the same update twice, once with generations that can move and once with backstep3 held in
// place, and compares the log and the folders.
TEST(BackstepRotation, ThatFailsIsSaid) {
  const fs::path base = fs::current_path() / "My App";
  const fs::path backsteps = base / "versions/backstep";
  const struct {
    const char* name;
    std::vector<std::string> environment;
    bool moved;
  } cases[] = {
      {"whole", {}, true},
      {"a generation that cannot be renamed", test::Unrenamable_Files("backstep3"), false}};
  for (const auto& [name, environment, moved] : cases) {
    SCOPED_TRACE(name);
    // The launcher moves files about, so each case needs the installation built anew.
    fs::remove_all(base);
    Write_File(base / "objetos/kiv", "#!/bin/sh\n");
    fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
    Write_File(base / "objetos/cur.ver", "one\r\n");
    // The update lies under versions/one because cur.ver names version one.
    Write_File(base / "versions/one/mesa/objetos/mesa/m1.fed", "nuevo");
    Write_File(base / "versions/one/mesa/do.copy", "ACTUALIZA\r\n");
    // Each generation holds its own number, so that after the shift the content tells where a
    // folder came from.
    for (const char* generation : {"1", "2", "3"})
      Write_File(backsteps / (std::string("backstep") + generation) / "was", generation);

    EXPECT_EQ(test::Run_Command({.program = test::System_Directory() / "runkiv",
                                 .arguments = {"mesa", "ddir=" + (base / "objetos").native()},
                                 .environment = environment})
                  .exitCode,
              1);
    const std::string log = Read_File(base / "maestros/hoy/qz.log");
    // The update has to arrive in both cases: a failed renumbering is logged but does not hold it
    // back.
    EXPECT_EQ(Read_File(base / "objetos/mesa/m1.fed"), "nuevo") << log;
    if (moved) {
      EXPECT_THAT(log, Not(HasSubstr("Error al renumerar")));
      // What was generation 3 is now 4.
      EXPECT_EQ(Read_File(backsteps / "backstep4/was"), "3");
      // Generation 1 has moved up to 2, and the update only added a file, so nothing takes its
      // place.
      EXPECT_FALSE(fs::exists(backsteps / "backstep1"));
    } else {
      EXPECT_THAT(log, HasSubstr("Error al renumerar los directorios backstep. [Error = 1117]"));
    }
  }
}

}  // namespace
}  // namespace kiv::runkiv
