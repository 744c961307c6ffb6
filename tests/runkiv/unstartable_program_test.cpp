// A launcher that cannot start the application tells its caller so by its exit status.
#include <gmock/gmock.h>

#include "support/children.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using test::Read_File;
using test::Write_File;
using testing::HasSubstr;

// 1 is what a launcher that went through ends with; a script or a scheduler takes 0 for success.
TEST(Launch, OneThatCannotStartTheApplicationEndsWithItsOwnStatus) {
  const fs::path base = fs::current_path() / "My App";
  Write_File(base / "objetos/cur.ver", "one\r\n");
  const auto start = [&] {
    return test::Run_Command({.program = test::System_Directory() / "runkiv",
                              .arguments = {"mesa", "DDIR=" + (base / "objetos").native()}})
        .exitCode;
  };

  EXPECT_EQ(start(), 2) << "no program at all";
  Write_File(base / "objetos/kiv", "#!/bin/sh\necho ran >> runs\n");
  fs::permissions(base / "objetos/kiv", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(start(), 2) << "a program that may not be run";
  EXPECT_FALSE(fs::exists("runs"));
  EXPECT_THAT(Read_File(base / "maestros/hoy/qz.log"), HasSubstr("Ejecutando aplicacion"));

  fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
  EXPECT_EQ(start(), 1);
  EXPECT_TRUE(test::Wait_Until([] { return Read_File("runs") == "ran\n"; }));
}

}  // namespace
}  // namespace kiv::runkiv
