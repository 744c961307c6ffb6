// The network layer in the test's own process, with the test on the far side of each link.
#pragma once

#include <gmock/gmock.h>

#include <deque>

#include "net/nodes/connecting.h"
#include "net/nodes/network.h"
#include "net/transport/ip_registry.h"
#include "support/children.h"
#include "support/scratch.h"
#include "support/servers/node_peer.h"

namespace kiv::test {

inline std::vector<NodeCode> Codes(std::initializer_list<std::string_view> names) {
  std::vector<NodeCode> codes;
  for (const std::string_view name : names) codes.push_back(Node_Code_From_Text(name));
  return codes;
}

// A routing program with a link to its server.
class Network : public testing::Test {
 protected:
  void SetUp() override {
    Set_Variable("QZLPORT", std::to_string(port));
    Set_Local_Node_Code(Node_Code_From_Text("YO00"));
    NetworkOptions options{.flags = kNetworkRouting | kNetworkServer};
    options.timeouts.receive = kPatience;
    options.onMessage = [this](ReceivedMessage message) { Hear(message.sender, message.body); };
    options.onEvent = [this](const NetEvent& event) {
      Hear(event.code, fmt::format("event {}{}", static_cast<int>(event.kind), event.text));
    };
    options.onErrorText = [this](NodeCode code, uint16_t, std::string_view text) {
      Hear(code, text);
    };
    ASSERT_EQ(NET_Init(options), NetResult::Ok);
    server.emplace(ConnectTo("$"), "ME00");
    ASSERT_EQ(Next(), "ME00 event 1");
  }

  void TearDown() override {
    server.reset();
    NET_Shutdown();
  }

  TcpPeer ConnectTo(std::string name) {
    EXPECT_EQ(NET_Connect(NET_New_Connection({name, "nocrypt", "127.0.0.1", listener.Port()})),
              RuntimeError::None);
    return listener.Accept();
  }

  NodePeer Client(const std::string& code) {
    NodePeer client(TcpPeer::Connect(port), code);
    client.SendBody("hola");
    EXPECT_EQ(Next(), code + " event 1");
    if (code[0] != '9') {
      EXPECT_EQ(Next(), code + " hola");
    }
    return client;
  }

  void Hear(NodeCode code, std::string_view what) {
    heard_.push_back(fmt::format("{} {}", Until_Nul(Node_Code_Text(code)), what));
  }

  std::string Next() {
    while (heard_.empty() && NET_Wait_Queue(kPatience)) NET_Pump();
    if (heard_.empty()) return "(nothing)";
    const std::string next = heard_.front();
    heard_.pop_front();
    return next;
  }

  const uint16_t port = Free_Port();
  TcpListener listener;
  std::optional<NodePeer> server;

 private:
  std::deque<std::string> heard_;
};

}  // namespace kiv::test
