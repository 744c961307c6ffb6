// A client that has sent nothing of its own yet is reached through a server all the same: its
// first packet, a request for the time, names its link.
#include "net/peers/peers_fixture.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

TEST_F(Peers, AClientThatHasOnlyAskedTheTimeIsReachedThroughItsServer) {
  const MessageHandle pass = program.Message(13, {Text("texto", 8)});
  On_Arrival(program, pass, [&](Code& code) {
    code.Set(echo["texto"], pass["texto"]);
    Send(code, echo, "0002");
  });
  On_Arrival(program, notice, [&](Code& code) {
    code.If(notice["evento"] == kConnectedEvent, [&] { code.Print(notice["equipo"]); });
  });
  StartEchoServer();
  // Once it answers, the server listens.
  test::NodePeer other = Join("0003");
  other.SendBody(test::Message_Part(12, "listo"));
  ASSERT_EQ(other.ReceiveBody(), Echoed("listo"));

  ProgramBuilder client;
  client.Header().networkFlags = kRoutingNode;
  const MessageHandle arrived = client.Message(12, {Text("texto", 8)});
  const Expr count = client.Variable(Int32("llegados"));
  On_Arrival(client, arrived, [&](Code& code) {
    code.Print(arrived["texto"]);
    code.Set(count, count + 1);
    code.If(count == 3, [&] { code.Finish(); });
  });
  client.Start([&](Code& code) {
    Name_Node(code, "0002");
    Connect(code, {"$", Address(port), "NOCRYPT"});
    Serve(code);
  });
  test::Installation clientInstallation;
  const auto silent = clientInstallation.Start(
      client, {.environment = {fmt::format("QZLPORT={}", test::Free_Port()), "no_proxy=*"}});
  ASSERT_TRUE(running->WaitForPrinted("0002")) << "the server knows the client";

  for (const char* text : {"uno", "dos", "tres"}) other.SendBody(test::Message_Part(13, text));
  const test::RunResult heard = silent->Finish();
  EXPECT_THAT(heard.printed, ElementsAre("uno", "dos", "tres"));
  EXPECT_EQ(heard.exitCode, 0);
  Finish(other);
}

}  // namespace
}  // namespace kiv::builder
