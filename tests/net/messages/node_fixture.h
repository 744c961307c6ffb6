// A program run by the real executable, with the test as its server or its clients.
#pragma once

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "builder/network.h"
#include "support/programs/run.h"
#include "support/servers/node_peer.h"

namespace kiv::builder {

// Tests add their messages and handlers to `program` first and launch it afterwards, then talk to
// it through `listener` or by connecting to `port`.
class NodeFixture : public testing::Test {
 protected:
  NodeFixture() {
    program.Header().networkFlags = kServerNode;
    // Keeps a proxy configured on the machine out of the links to 127.0.0.1.
    test::Set_Variable("no_proxy", "*");
    On_Arrival(program, farewell, [](Code& code) { code.Finish(); });
  }

  static std::string Address(uint16_t port) { return fmt::format("127.0.0.1:{}", port); }

  // The program connects to the test, runs `whenConnected`, and serves until Finish.
  test::NodePeer StartAsClient(const Body& whenConnected = {}, test::RunOptions options = {}) {
    const uint16_t connected = program.Event();
    On_Arrival(program, notice, [&](Code& code) {
      // The name is checked as well, so that another node that connects does not end the wait
      // below.
      code.If(notice["evento"] == kConnectedEvent && notice["equipo"] == "ME00",
              [&] { code.Raise(connected); });
    });
    program.Start([&](Code& code) {
      Name_Node(code, "0007");
      Connect(code, {"$", Address(listener.Port()), "NOCRYPT"});
      // Dispatch is allowed before the wait, so that the notice handler can run and raise the
      // event being waited for.
      code.AllowDispatch();
      code.WaitFor(connected);
      if (whenConnected) whenConnected(code);
      Serve(code);
    });
    Launch(std::move(options));
    return {listener.Accept(), "ME00"};
  }

  void Launch(test::RunOptions options = {}) {
    options.environment.push_back(fmt::format("QZLPORT={}", port));
    running = installation.Start(program, options);
  }

  // After all that the peer has sent.
  test::RunResult Finish(test::NodePeer& peer) {
    // The high number puts the farewell behind messages that still wait in the program.
    peer.SendBody(test::Message_Part(farewell.Number(), ""), 1000);
    peer.ReceiveAll();
    peer.Close();
    test::RunResult result = running->Finish();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errors, "");
    return result;
  }

  ProgramBuilder program;
  // Members are built in the order declared, so these two are the program's first messages. Tests
  // that count resources by message rely on that.
  MessageHandle notice = Net_Event_Message(program);
  MessageHandle farewell = program.Message(666, {Byte("nada")});
  test::TcpListener listener;
  const uint16_t port = test::Free_Port();
  test::Installation installation;
  // Declared last and so destroyed first, while the installation that it runs from still exists.
  std::unique_ptr<test::RunningProgram> running;
};

}  // namespace kiv::builder
