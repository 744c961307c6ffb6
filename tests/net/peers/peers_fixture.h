// A program run by the real executable, and peers of the tests' own that speak frames as
// docs/protocol.md gives them.
#pragma once

#include "net/messages/node_fixture.h"

namespace kiv::builder {

// Message 12 as the program sends it back: its whole area.
inline std::string Echoed(const std::string& text) {
  std::string area = text;
  area.resize(8, '\0');
  return test::Message_Part(12, area);
}

class Peers : public NodeFixture {
 protected:
  // The program listens as a server, and passes message 12 back to whoever sent it.
  void StartEchoServer(test::RunOptions options = {}) {
    On_Arrival(program, echo, [&](Code& code) { Send(code, echo, Sender()); });
    program.Start([&](Code& code) {
      Listen(code, "NOCRYPT");
      Serve(code);
    });
    Launch(std::move(options));
  }

  test::NodePeer Join(const std::string& code) const {
    return {test::TcpPeer::Connect(port), code};
  }

  MessageHandle echo = program.Message(12, {Text("texto", 8)});
};

}  // namespace kiv::builder
