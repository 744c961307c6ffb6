// A record event from another node tells its change in the wire's kinds, 1 added, 2 rewritten,
// 3 deleted; a table that shows the file shows an added or rewritten record again, and takes a
// deleted one away.
#include "builder/blocks.h"
#include "builder/file_statements.h"
#include "net/messages/node_fixture.h"
#include "platform/bytes.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

using RecordEvents = NodeFixture;

TEST_F(RecordEvents, FromAnotherNodeShowAgainOrTakeAwayTheRowsOfTheChangesThatTheyName) {
  const FileHandle accounts =
      program.KeyedFile("cuentas", {Int32("numero"), Text("nota", 20)}, Key("numero"));
  const FormHandle form = Form(program, "principal", "Cuentas", 12, 34);
  const TableHandle table = Table(form, accounts, 1, 1, 10, 30);
  Before(table.EditableColumn("Nota", accounts["nota"], 14), Phase::Display,
         [&](Code& code) { code.Print(accounts["nota"]); });
  const auto mark = program.Message(12, {Byte("nada")});
  On_Arrival(program, mark, [](Code& code) { code.Print("--"); });
  program.Start([&](Code& code) {
    Name_Node(code, "0007");
    Listen(code, "NOCRYPT");
    code.Open(accounts);
    for (const auto& [number, note] : {std::pair{1, "uno"}, {2, "dos"}, {3, "tres"}}) {
      code.Write(accounts, {number, note});
    }
  });
  form.OpenAtStart();
  Launch({.windows = true});
  ASSERT_TRUE(running->WaitForPrinted("tres")) << running->Log();

  test::NodePeer other(test::TcpPeer::Connect(port), "0001");
  constexpr uint16_t kPriority = 1;  // as record events go, so that all keep their order
  other.SendBody(test::Message_Part(mark.Number(), ""), kPriority);
  for (const uint8_t kind : {1, 2, 3}) {
    const uint32_t record = kind;
    other.SendBody(ByteWriter().U8('E').U8(kind).U16(0).U16(accounts.Number()).U32(record).Take(),
                   kPriority);
  }
  const std::vector<std::string> printed = Finish(other).printed;
  const auto marked = std::ranges::find(printed, "--");
  ASSERT_NE(marked, printed.end());
  EXPECT_THAT(std::vector(marked + 1, printed.end()), ElementsAre("uno", "dos"))
      << "the first added, the second rewritten, the third deleted";
}

}  // namespace
}  // namespace kiv::builder
