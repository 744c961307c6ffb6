// A rollback that cannot be done, told to the user who gave its code.
#include <gmock/gmock.h>

#include "platform/file.h"
#include "runkiv/rollback.h"
#include "support/children.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using test::Read_File;
using test::Write_File;
using testing::HasSubstr;
using testing::Not;

TEST(Rollback, OneThatCannotBeDoneIsToldAndLeavesTheInstallationAsItWas) {
  test::Set_Variable("QZ_BACKSTEP_KEY", "support");
  const fs::path base = fs::current_path() / "My App";
  const std::string program = "#!/bin/sh\necho ran >> runs\n";
  Write_File(base / "objetos/kiv", program);
  fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
  Write_File(base / "objetos/cur.ver", "one\r\n");
  Write_File(base / "versions/backstep/backstep1/objetos/kiv", "#!/bin/sh\necho before\n");

  // A program that still has the file open keeps it from being put back.
  File held;
  ASSERT_FALSE(Failed(held.Open(base / "objetos/kiv", O_RDONLY)));
  held.LockShared();
  const std::time_t now = std::time(nullptr);
  // Today's code, and tomorrow's in case the test runs across midnight.
  Write_File("typed", fmt::format("{}\n{}\n", Access_Code(now), Access_Code(now + 3600)));
  File typed;
  typed.Open("typed", O_RDONLY);
  const test::Outcome outcome =
      test::Run_Command({.program = test::System_Directory() / "runkiv",
                         .arguments = {"mesa", "/u", "DDIR=" + (base / "objetos").native()},
                         .input = typed.Get()});

  EXPECT_THAT(outcome.errors, HasSubstr("No se pudo volver a la versi"))
      << "the user who gave the code learns that nothing was restored";
  EXPECT_THAT(outcome.errors, HasSubstr("The earlier version could not be restored"));
  EXPECT_EQ(Read_File(base / "objetos/kiv"), program);
  EXPECT_TRUE(fs::exists(base / "versions/backstep/backstep1/objetos/kiv"));
  EXPECT_THAT(Read_File(base / "maestros/hoy/qz.log"),
              HasSubstr("Los directorios backstep se conservan"));
  EXPECT_THAT(Read_File(base / "maestros/hoy/qz.log"), Not(HasSubstr("Ejecutando aplicacion")));
}

}  // namespace
}  // namespace kiv::runkiv
