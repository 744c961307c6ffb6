// What an SQL file answers where the server could not.
#include <gmock/gmock.h>

#include "db/record_hooks.h"
#include "db/sql/sql_base.h"
#include "db/sql/sql_files.h"
#include "db/support/record_files.h"
#include "support/servers/mariadb.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using test::Records;

// Not even a read that moves nowhere may pass for the end of the table.
TEST(SqlFileWithTheServerGone, EveryReadFailsAsARead) {
  test::MariaDb server;
  server.WriteSettings(".");
  Install_Sql_Files();
  ProgramBuilder program;
  const FileHandle file =
      program.SqlFile("clientes", {Decimal("UniqueNumber", 9), Text("nombre", 24)}, Key("nombre"));
  const test::DeclaredFiles declared{{file}};
  const Records records{file};
  ASSERT_EQ(records.Open(), None);
  ASSERT_EQ(records.Append({"", "ana"}), None);
  server.Stop();

  for (const ReadMode mode : {ReadMode::Current, ReadMode::UnderCursor, ReadMode::First,
                              ReadMode::Last, ReadMode::Previous, ReadMode::Next}) {
    EXPECT_EQ(records.Read(mode), ReadWriteFailed) << static_cast<int>(mode);
    EXPECT_EQ(records.Find("ana", mode), ReadWriteFailed) << static_cast<int>(mode);
  }
  Release_Sql_Instance();
}

}  // namespace
}  // namespace kiv::builder
