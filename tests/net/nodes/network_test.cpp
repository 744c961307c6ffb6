#include <thread>

#include "net/nodes/desktop_proxy.h"
#include "net/nodes/net_error_text.h"
#include "net/nodes/network_fixture.h"
#include "net/nodes/tunnel.h"
#include "net/transport/ip_registry.h"
#include "platform/bytes.h"
#include "qz/base/trace_log.h"
#include "support/children.h"

namespace kiv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST_F(Network, LocalNodesAreReachedDirectlyAndOthersThroughTheServer) {
  const NodePeer local = Client("0001");
  const std::string extra = Tagged_List("ZZ", 2, "abcd");
  NET_Send_Message({Codes({"0001", "CLI1", "0777", "CLI2"}), "012ABC", 0, extra});

  const WirePacket direct = local.ReceivePacket().value();
  EXPECT_EQ(direct.Bytes(), (WirePacket{"012ABC", "YO00", 60}.Bytes()));
  const WirePacket routed = server->ReceivePacket().value();
  EXPECT_EQ(routed.extension, std::string("PU\2\0\4\0CLI1CLI2ZZ\2\0\2\0abcd", 24));

  NET_Send_Message({Codes({"CLI1", "CLI2"}), "012secreto", 5, {}, Sealing{.clearLength = 3}});
  for (const char* code : {"CLI1", "CLI2"}) {
    WirePacket sealed = server->ReceivePacket().value();
    EXPECT_EQ(sealed.extension.substr(6), code);
    EXPECT_THAT(sealed.body, testing::StartsWith("012\xEA\xEB"));
    EXPECT_TRUE(OpenMessage(sealed.body, EnvelopeType::Keyed, 3));
    EXPECT_EQ(sealed.body, "012secreto");
  }
}

TEST_F(Network, BroadcastsReachLocalNodesButNoGatewayOrServer) {
  EXPECT_FALSE(NET_Has_Subscribers(PacketClass::ToLocals));
  const NodePeer first = Client("0001"), second = Client("0002"), gateway = Client("9123");
  EXPECT_TRUE(NET_Has_Subscribers(PacketClass::ToLocals));
  const auto event = NetPacket::InitTableEvent(PacketClass::ToLocals, "axy", 9);
  EXPECT_EQ(event.Body(), "axy");

  NodeQueue::Get().BroadcastOthers(event, Node_Code_From_Text("0001"));
  EXPECT_EQ(NodeQueue::Get().Broadcast(NetPacket::InitPlain("todos", 0)), 2);
  EXPECT_EQ(first.ReceiveBody(), "todos");
  EXPECT_EQ(second.ReceiveBody().substr(0, 4), "888a");
}

TEST_F(Network, ACallerMustNameItselfALocalNode) {
  const NodePeer stranger(TcpPeer::Connect(port), "AB12");
  stranger.SendBody("hola");
  EXPECT_EQ(Next(),
            "AB12 Error TCP 11 (AB12, 65:66:49:50): \"A local machine was not identified\" ");
  EXPECT_EQ(stranger.ReceiveBody(), "(closed)");
}

TEST_F(Network, ANewLinkTakesOverItsCodeButThereIsOnlyOneServerLink) {
  const NodePeer older = Client("0001"), newer = Client("0001");
  NET_Send_Message({Codes({"0001"}), "al nuevo"});
  EXPECT_EQ(newer.ReceiveBody(), "al nuevo");

  const TcpPeer second = ConnectTo("OTRO");
  EXPECT_EQ(Next(), "OTRO event 1");
  EXPECT_EQ(NodeQueue::Get().Broadcast(NetPacket::InitRouted({}, "x", 0)), 1);
  EXPECT_EQ(NET_Disconnect(Node_Code_From_Text("OTRO")), NetResult::NotConnected);
}

TEST_F(Network, APacketWhoseLengthsPassItIsReportedAndDropped) {
  std::string packet = WirePacket{"012345"}.Bytes();
  Store<uint16_t>(&packet[12], 7);
  server->Send(Wire_Frame("QXCP", packet));
  EXPECT_THAT(Next(), HasSubstr("target length in received message is too long"));

  Store<uint32_t>(&packet[12], 7 << 16);
  server->Send(Wire_Frame("QXCP", packet));
  EXPECT_THAT(Next(), HasSubstr("Internal length in message is too long"));
  server->Send(WirePacket{"6789"}.Frame());
  EXPECT_EQ(Next(), "ME00 6789");
}

TEST_F(Network, ABlockedLinkSendsByPriorityAndDrainsBeforeItCloses) {
  const NodePeer slow = Client("0001");
  const std::vector<NodeCode> to = Codes({"0001"});
  NET_Send_Message({to, std::string(39950, 'x')});
  EXPECT_THAT(Next(), HasSubstr("Error TCP 5001"));

  int sent = 0;
  while (NodeQueue::Get().PendingCount() < 300) {
    NET_Send_Message({to, fmt::format("num{:<20000}", sent++)});
  }
  NET_Send_Message({to, "urgente", 1});
  std::vector<std::string> bodies;
  std::jthread reader([&] {
    while (const auto packet = slow.ReceivePacket()) bodies.emplace_back(Trim(packet->body));
  });
  EXPECT_EQ(NET_Disconnect(to[0]), NetResult::Ok);
  reader.join();

  EXPECT_NE(bodies.back(), "urgente");
  ASSERT_EQ(std::erase(bodies, "urgente"), 1u);
  ASSERT_EQ(bodies.size(), static_cast<size_t>(sent));
  for (int i = 0; i < sent; ++i) ASSERT_EQ(bodies[i], fmt::format("num{}", i));
}

TEST_F(Network, DataForAClientGoesInPiecesToTheGatewayThatKnowsIt) {
  const NodePeer gateway = Client("9123");
  const std::string clientData = "navegador.......0123456789abcd";
  gateway.SendBody(ByteWriter().Bytes("899").U32(77).U16(8080).PaddedText(clientData, 240).Take());
  ASSERT_TRUE(NET_Wait_Queue(kPatience));
  NET_Pump();

  NET_Send_Error_Data(77, 8080, std::string(3000, 't'), 'E');
  for (const size_t size : {1400, 1400, 200}) {
    ByteWriter expected;
    expected.Bytes("890").U32(77).U16(8080).Bytes(clientData).U8('E').U16(3000).U16(size);
    EXPECT_EQ(gateway.ReceiveBody(), expected.Bytes(std::string(size, 't')).View());
  }
}

TEST_F(Network, ABridgeIsALinkWithoutATransport) {
  ASSERT_EQ(NET_Connect(NET_New_Connection({"0005", "BRIDGE"})), RuntimeError::None);
  EXPECT_EQ(Next(), "0005 event 1");
  EXPECT_EQ(NET_Disconnect(Node_Code_From_Text("0005")), NetResult::Ok);
  EXPECT_EQ(Next(), "0005 event 3");
}

TEST_F(Network, TheTunnelModuleIsStartedCommandedAndEnded) {
  Set_Variable("QZTUNNEL", "tunel ");
  Log_Switch(true);
  IPR_Update(IPR_Id_Of(kServerCode), [](NetConnection& connection) {
    connection.via = Via::ExplicitProxy;
    connection.proxy = {"proxy", 3128, "", "ana", "secreta", "MESA"};
  });
  const std::pair<const char*, std::string> steps[] = {
      {"list&AB12", "AB12 event 13qstl.dll module was not started."},
      {"start&AB12;-p 5", "AB12 event 12start -p 5"},
      {"start&AB12", "AB12 event 13qstl.dll module was already started."},
      {"create&AB12;11", "AB12 event 13Invalid tunel number."},
      {"create&AB12;10 -x",
       fmt::format("AB12 event 12create tunel -o 10 -D 7 -y -r proxy:3128 -Z 127.0.0.1:{} "
                   "-w MESA:ana:secreta -x",
                   listener.Port())},
      {"fail&AB12", "AB12 event 13Couldn't execute command fail on qstl.dll."},
      {"end", " event 12end"},
  };
  for (const auto& [setting, report] : steps) {
    EXPECT_EQ(Tunnel_Run_Setting(setting), report.find("event 12") != std::string::npos);
    EXPECT_EQ(Next(), report);
  }
  Log_Switch(false);
  EXPECT_THAT(Read_File("qz.log"), HasSubstr("-w MESA:ana:******** -x"));

  IPR_Clear();
  Tunnel_Run_Setting("create&AB12;3");
  EXPECT_THAT(Next(), HasSubstr("There is no pre-established connection with server."));
}

TEST(Connections, NamesGiveCodesAndTypesGivePorts) {
  EXPECT_EQ(Node_Code_Text(NET_Node_Code("$")), "ME00");
  EXPECT_EQ(Node_Code_Text(NET_Node_Code("ABCDEF")), "ABCD");
  EXPECT_EQ(Node_Code_Text(NET_Node_Code("10.1.2.3")), "\x0A\1\2\3");
  EXPECT_EQ(Dotted_Address(NET_Node_Code("@localhost")), "127.0.0.1");
  EXPECT_EQ(NET_Error_Text(0, LinkEvent::CannotConnect),
            "Error TCP 5 (????, 0:0:0:0): \"Can not connect\" ");
  for (const auto& [type, port] :
       {std::pair{"https", 443}, {"HTTP", 10443}, {"", 6}, {"RARO", 6}, {"NOCRYPT", 8}}) {
    EXPECT_EQ(NET_New_Connection({"NODO", type}).port, port) << type;
  }
  IPR_Clear();
}

TEST(Connections, EachWayIsTriedOnce) {
  const auto ways = [](std::string via, std::string proxy) {
    std::optional connection =
        NET_New_Connection({.name = "NODO", .via = via, .proxy = {.host = proxy}});
    std::vector<std::string_view> names;
    for (; connection; connection = NET_Medium_Change(connection->id)) {
      names.push_back(Via_Name(connection->via));
    }
    return names;
  };
  EXPECT_THAT(ways("", ""), ElementsAre("DC", "IE"));
  EXPECT_THAT(ways("", "proxy"), ElementsAre("PX", "IE", "DC"));
  EXPECT_THAT(ways("IE", ""), ElementsAre("IE"));
  IPR_Clear();
}

TEST(Connections, TheDesktopsProxyComesFromTheEnvironment) {
  Set_Variable("http_proxy", "http://ana:clave@proxy.mesa:3128/");
  Set_Variable("no_proxy", "");
  const HostAndPort proxy = Find_Desktop_Proxy("10.1.2.3", 8).value();
  EXPECT_EQ(proxy.host, "proxy.mesa");
  EXPECT_EQ(proxy.port, 3128);
}

}  // namespace
}  // namespace kiv::test
