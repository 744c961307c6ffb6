#include "support/messages/message_pair.h"

#include <fmt/format.h>

#include <thread>

#include "support/figure.h"

namespace kiv::bench {
namespace {

constexpr const char* kConductor = "0002";
constexpr int kSignalNumber = 2;

}  // namespace

MessageRole::MessageRole(const std::string& name)
    : program(name),
      data(program.Message(1, {builder::Binary("datos", kMessageSize)})),
      signal(program.Message(kSignalNumber, {builder::Byte("nada")})),
      count(program.Variable(builder::Int32("cuenta"))) {}

MessagePair::MessagePair(MessageRole& client, MessageRole& server) {
  using namespace builder;
  const uint16_t port = test::Free_Port();

  server.program.Header().networkFlags = kServerNode;
  On_Arrival(server.program, server.signal, [&](Code& code) {
    code.If(
        Sender() == kConductor, [&] { Send(code, server.signal, kClient); },
        [&] { code.Print("unidos"); });
  });
  server.program.Start([&](Code& code) {
    Listen(code, "NOCRYPT");
    code.Print("escucha");
    Serve(code);
  });
  server_ = installation_.Start(server.program,
                                {.environment = {fmt::format("QZLPORT={}", port), "no_proxy=*"}});
  Require(server_->WaitForPrinted("escucha"), "the server listens");

  client.program.Header().networkFlags = kDirectNode;
  On_Arrival(client.program, Net_Event_Message(client.program),
             [&](Code& code) { Send(code, client.signal, "$"); });
  client.program.Start([&](Code& code) {
    Name_Node(code, kClient);
    Connect(code, {"$", fmt::format("127.0.0.1:{}", port), "NOCRYPT"});
    Serve(code);
  });
  client_ = installation_.Start(client.program);
  Require(server_->WaitForPrinted("unidos"), "the client connects");
  conductor_.emplace(test::TcpPeer::Connect(port), kConductor);
}

void MessagePair::EndRound(builder::Code& code, const MessageRole& server) {
  code.Set(server.count, 0);
  Send(code, server.signal, kConductor);
}

void MessagePair::RunRound() const {
  conductor_->SendBody(test::Message_Part(kSignalNumber, ""));
  Require(conductor_->ReceivePacket().has_value(), "the round ends");
}

void Over_Bare_Socket(const SocketEnd& client, const SocketEnd& server) {
  const test::TcpListener listener;
  const test::TcpPeer near = test::TcpPeer::Connect(listener.Port());
  const test::TcpPeer far = listener.Accept();
  const std::jthread other(server, far.Handle());
  client(near.Handle());
}

}  // namespace kiv::bench
