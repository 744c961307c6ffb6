// A change of a record that a program makes reaches its local nodes as an 'E' record event whose
// kind byte is the wire's: 1 added, 2 rewritten, 3 deleted.
#include "builder/file_statements.h"
#include "net/messages/node_fixture.h"

namespace kiv::builder {
namespace {

using test::Message_Part;

using RecordEvents = NodeFixture;

TEST_F(RecordEvents, AddedRewrittenAndDeletedReachTheLocalNodesInTheWiresKinds) {
  const FileHandle accounts =
      program.KeyedFile("cuentas", {Int32("numero"), Text("nota", 20)}, Key("numero"));
  const auto go = program.Message(12, {Byte("nada")});
  On_Arrival(program, go, [&](Code& code) {
    code.Write(accounts, {7, "nueva"});
    code.Read(accounts, accounts.Key().Equal({7}));
    code.Set(accounts["nota"], "cambiada");
    code.Rewrite(accounts);
    code.Delete(accounts, accounts.Key().Equal({7}));
  });
  test::NodePeer server = StartAsClient([&](Code& code) {
    Associate(code, accounts, "cuentas");
    code.Open(accounts);
    Send(code, go, "$");
  });
  server.ReceiveBody();
  test::NodePeer local(test::TcpPeer::Connect(port), "0001");
  local.SendBody(Message_Part(12, ""));
  std::string kinds;
  for (int i = 0; i < 3; ++i) {
    const test::WirePacket event = local.ReceivePacket().value();
    ASSERT_EQ(event.body.size(), 10u);
    ASSERT_EQ(event.body[0], 'E');
    EXPECT_EQ(event.priority, 1);
    kinds += static_cast<char>('0' + event.body[1]);
  }
  EXPECT_EQ(kinds, "123") << "added, rewritten, deleted";
  local.SendBody(Message_Part(farewell.Number(), ""));
  local.ReceiveAll();
  local.Close();
  server.Finish();
  EXPECT_EQ(running->Finish().exitCode, 0);
}

}  // namespace
}  // namespace kiv::builder
