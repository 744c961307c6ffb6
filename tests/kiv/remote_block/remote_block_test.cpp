/*
 * Checks that a table on a remote file fetches its records in portions as the user moves down, not
 * all at once. The program holds both sides: it fills the source file, opens the copy through a
 * request looped back to itself, and the test watches the number of records in the copy's memory
 * table.
 */
#include <gtest/gtest.h>

#include "builder/blocks.h"
#include "builder/network.h"
#include "db/file_table.h"
#include "db/memory/memory_storage.h"
#include "kiv/controls/block/bloque.h"
#include "net/remote/remote_request.h"
#include "net/remote/remote_routes.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

TEST(RemoteBlock, FillsPageByPageAsTheUserMovesDown) {
  constexpr int kRecords = 100;
  ProgramBuilder program;
  program.Header().networkFlags = kDirectNode;
  const FileHandle source = program.MemoryFile("origen", {Int16("id")}, Key("id"));
  const FileHandle copy = program.MemoryFile("copia", {Int16("id")}, Key("id"));
  // The shared file code is what ties the copy to its source.
  source.Storage().fileCode = copy.Storage().fileCode = 21;
  copy.Storage().attributes = StorageDef::kRemote;
  const Expr id = program.Variable(Int16("id"));
  program.Start([&](Code& code) {
    code.Open(source);
    code.For(id, 1, kRecords, [&] { code.Write(source, {id}); });
    code.Activate(copy);
  });
  const auto form = Form(program, "principal", "Remoto").OpenAtStart();
  const TableHandle table = Table(form, copy, 1, 1, 6, 30);
  table.Column("Id", copy["id"], 10);

  test::LiveProgram app(program);
  const auto received = [&] { return Memory_Table_Of(*Get_File(copy.Number()))->RecordCount(); };
  // The program stands in for its own server.
  app.Do([&] {
    const auto request = RF_Find_Request({copy.Number(), 1});
    request->loopback = true;
    RF_Set_Relay_Block("PU");
    RF_Send_Open_For(*request);
  });
  const uint32_t rows = app.Control<CVentanaControlBloque>(table).GetVisibleRowCount();
  // Waiting for two screenfuls and then for quiet shows that the filling stops by itself before
  // all 100 records have come.
  ASSERT_TRUE(app.WaitUntil([&] { return received() >= 2 * rows; }));
  app.Settle();
  EXPECT_LT(received(), kRecords);

  for (uint32_t row = 1; row < kRecords; ++row) {
    // The record below the cursor must have arrived before the key is pressed. In the last round,
    // with row 99, this means that all 100 have.
    ASSERT_TRUE(app.WaitUntil([&] { return received() > row; })) << row;
    app.Press(VK_DOWN);
  }
}

}  // namespace
}  // namespace kiv::builder
