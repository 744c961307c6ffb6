// A program that listens on a named address cannot connect to itself there.
#include "net/messages/node_fixture.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

using OwnListener = NodeFixture;

TEST_F(OwnListener, IsRefusedWhereAnotherProgramOnTheSameAddressIsReached) {
  On_Arrival(program, notice, [&](Code& code) {
    code.If(notice["evento"] == kConnectedEvent, [&] {
      code.Print(notice["equipo"]);
      code.If(notice["equipo"] == "ME00", [&] { code.Finish(); });
    });
  });
  program.Start([&](Code& code) {
    Listen(code, "NOCRYPT");
    Connect(code, {"PROP", Address(port), "NOCRYPT"}, [&] { code.Print(Builtin(Fn::QnetError)); });
    Connect(code, {"$", Address(listener.Port()), "NOCRYPT"});
    Serve(code);
  });
  Launch({.environment = {"QZLADDR=127.0.0.1"}});
  test::TcpPeer server = listener.Accept();
  server.ReceiveAll();
  server.Close();
  EXPECT_THAT(running->Finish().printed, ElementsAre("-37", "ME00"));
}

}  // namespace
}  // namespace kiv::builder
