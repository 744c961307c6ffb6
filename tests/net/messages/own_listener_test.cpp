// A program that listens on a named address cannot connect to itself there.
#include "net/messages/node_fixture.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

class OwnListener : public NodeFixture {
 protected:
  // Prints each node that connects, and what the connect to the program itself answered.
  std::vector<std::string> Connects(const Body& beforeConnects) {
    On_Arrival(program, notice, [&](Code& code) {
      code.If(notice["evento"] == kConnectedEvent, [&] {
        code.Print(notice["equipo"]);
        code.If(notice["equipo"] == "ME00", [&] { code.Finish(); });
      });
    });
    program.Start([&](Code& code) {
      if (beforeConnects) beforeConnects(code);
      Connect(code, {"PROP", Address(port), "NOCRYPT"},
              [&] { code.Print(Builtin(Fn::QnetError)); });
      Connect(code, {"$", Address(listener.Port()), "NOCRYPT"});
      Serve(code);
    });
    Launch({.environment = {"QZLADDR=127.0.0.1"}});
    test::TcpPeer server = listener.Accept();
    server.ReceiveAll();
    server.Close();
    return running->Finish().printed;
  }
};

TEST_F(OwnListener, IsRefusedWhereAnotherProgramOnTheSameAddressIsReached) {
  EXPECT_THAT(Connects([](Code& code) { Listen(code, "NOCRYPT"); }), ElementsAre("-37", "ME00"));
}

// The listener opens at the program's first connect, which may be the one to the program itself.
TEST_F(OwnListener, IsRefusedAlsoWhenItsConnectIsTheOneThatOpensTheListener) {
  EXPECT_THAT(Connects({}), ElementsAre("-37", "ME00"));
}

}  // namespace
}  // namespace kiv::builder
