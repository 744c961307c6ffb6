#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

// Without a running network a published table cannot tell its nodes of a new record, and the
// write is refused. A refused write must leave the table as it was, or the program, told that
// the record was not written, would write it again.
TEST(PublishedAdd, AWriteRefusedForWantOfANetworkLeavesNoRecord) {
  ProgramBuilder program;
  const FileHandle table =
      program.File(StorageKind::Memory, "precios", {ViewSpec{{Text("isin", 4), Text("nota", 3)}}},
                   {Key("isin").Duplicates()});
  table.Storage().attributes = StorageDef::kPublished;
  table.Storage().fixedLength = 4;
  program.Start([&](Code& code) {
    code.Open(table, [&] { code.Print("not opened"); });
    code.Write(table, {"CL01", "uno"}, [&] { code.Print("refused"); });
    code.Write(table, {"CL01", "dos"}, [&] { code.Print("refused"); });
    code.ForEachRecord(table, [&] { code.Print(table["nota"]); });
  });
  EXPECT_THAT(test::Run(program).printed, ElementsAre("refused", "refused"));
}

}  // namespace
}  // namespace kiv::builder
