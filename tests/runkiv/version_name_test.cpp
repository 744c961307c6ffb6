// The launcher finds what waits in the folder that kiv's updater puts it in: that of the version
// that the first line of objetos/cur.ver names, without the blanks at its end, which no folder's
// name on the systems that the installations came from can end with.
#include <gmock/gmock.h>

#include "support/children.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using test::Read_File;
using test::Write_File;

TEST(VersionName, EndsBeforeTheBlanksAtTheEndOfItsLine) {
  for (const char* line : {"one\r\n", "one  \r\n", "one \r\nde diciembre\r\n"}) {
    SCOPED_TRACE(line);
    const fs::path base = fs::current_path() / "My App";
    fs::remove_all(base);
    Write_File(base / "objetos/kiv", "#!/bin/sh\n");
    fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
    Write_File(base / "objetos/cur.ver", line);
    Write_File(base / "objetos/mesa/m1.fed", "viejo");
    Write_File(base / "versions/one/mesa/objetos/mesa/m1.fed", "nuevo");
    Write_File(base / "versions/one/mesa/do.copy", "ACTUALIZA\r\n");

    EXPECT_EQ(test::Run_Command({.program = test::System_Directory() / "runkiv",
                                 .arguments = {"mesa", "ddir=" + (base / "objetos").native()}})
                  .exitCode,
              1);
    EXPECT_EQ(Read_File(base / "objetos/mesa/m1.fed"), "nuevo")
        << Read_File(base / "maestros/hoy/qz.log");
  }
}

}  // namespace
}  // namespace kiv::runkiv
