// HTML pages, with the test as the browser gateway.
#pragma once

#include "builder/fields.h"
#include "builder/network.h"
#include "platform/bytes.h"
#include "report_fixture.h"
#include "support/servers/node_peer.h"

namespace kiv::builder {

inline constexpr uint32_t kClient = 0x0A000001;
inline constexpr uint16_t kPort = 4000;
inline constexpr size_t kLetterOffset = 39;

class Html : public ReportFixture {
 protected:
  Html() {
    program.Header().networkFlags = kServerNode;
    test::Set_Variable("no_proxy", "*");
    Write(files.printers, {{3, "PRN"}, {6, "S"}, {7, "salida.txt"}, {8, "matriz"}});
    Write(files.models, {{3, "matriz"}, {6, "\\27E"}, {22, "\\27M"}});
  }

  // Answers the first page, which the program sends once the gateway has connected.
  std::string Start() {
    const MessageHandle notice = Net_Event_Message(program);
    On_Arrival(program, notice, [&](Code& code) {
      code.If(notice["evento"] == kConnectedEvent && notice["equipo"] == "9009",
              [&] { Present(code, page, kClient, kPort); });
    });
    program.Start([&](Code& code) {
      Name_Node(code, "ME00");
      Listen(code, "NOCRYPT");
      code.Print("listo");
      Serve(code);
    });
    const uint16_t port = test::Free_Port();
    running = installation.Start(program, {.environment = {fmt::format("QZLPORT={}", port)}});
    EXPECT_TRUE(running->WaitForPrinted("listo"));
    gateway.emplace(test::TcpPeer::Connect(port), "9009");
    gateway->SendBody(ByteWriter().Bytes("000").U32(kClient).U16(kPort).Zeros(30).Take());
    requests.emplace(test::TcpPeer::Connect(port), "0001");
    return Answer();
  }

  std::string Get(std::string_view path, uint16_t port = kPort) {
    ByteWriter body;
    body.Bytes("899").U32(kClient).U16(port).Zeros(30).Bytes("RGET ").Bytes(path).Bytes(
        " HTTP/1.0");
    requests->SendBody(body.Take());
    return Answer();
  }

  // The letter, and the pieces put together.
  std::string Answer() {
    std::string answer;
    while (const auto packet = gateway->ReceivePacket()) {
      if (!packet->body.starts_with("890")) continue;
      ByteReader body(packet->body);
      const char letter = static_cast<char>(body.Seek(kLetterOffset).U8());
      const size_t total = body.U16();
      answer += body.Bytes(body.U16());
      if (answer.size() >= total) return letter + answer;
    }
    return "(closed)";
  }

  ReportHandle page = Report(program, "pagina").ToPrinter();
  std::unique_ptr<test::RunningProgram> running;
  // All that comes over the gateway's own link only names clients, so requests take another.
  std::optional<test::NodePeer> gateway;
  std::optional<test::NodePeer> requests;
};

}  // namespace kiv::builder
