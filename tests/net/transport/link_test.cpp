/*
 * Drives the socket manager over real local connections, with the test playing the remote node as
 * a NodePeer. A test calls Start, then Open, sends bytes from the peer and reads what the link
 * made of them from the packet queue through Next. Entries from all links share that queue, so a
 * test must take everything it expects before it goes on to another link. Short timeouts stand in
 * for the long ones where a deadline is tested.
 */
#include <thread>

#include "net/transport/link_fixture.h"
#include "net/transport/time_stamps.h"
#include "platform/bytes.h"
#include "qz/base/clock.h"

namespace kiv::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

class Link : public LinkFixture {
 protected:
  // Needs Start first. It takes the "connected" entry off the queue, so that the test's next entry
  // is its own, and leaves id naming the newest link only.
  NodePeer Open(std::string type = "NOCRYPT") {
    id = Connect(listener.Port(), std::move(type));
    NodePeer peer(listener.Accept(), "ME00");
    EXPECT_EQ(Next(), "connected");
    return peer;
  }

  // Each call has a fresh encoder, so the frame can be the first on any link.
  static std::string Sealed_Frame(std::string body) {
    std::string frame;
    FrameEncoder(CompressionMode::Bsd, true).Encode(WirePacket{std::move(body)}.Bytes(), frame);
    return frame;
  }

  TcpListener listener;
  ConnectionId id = 0;
};

TEST_F(Link, FramesMayBeCutAtAnyByte) {
  Start();
  NodePeer peer = Open();
  const std::string frames =
      WirePacket{"uno"}.Frame() + Wire_Frame("QXCP", "") + WirePacket{"dos"}.Frame();
  // The tail is five bytes of a six-byte header. It must neither yield an entry nor delay the
  // close, and the empty frame between the two packets yields nothing either.
  for (const char byte : frames + "QXCP\x10") {
    peer.Send({&byte, 1});
    std::this_thread::yield();
  }
  peer.Finish();
  EXPECT_THAT(Next(3), ElementsAre("uno", "dos", "closed"));
  EXPECT_FALSE(Socket_Exists(id));
  // Sending on a link that is gone still answers Done, and the packet is dropped.
  EXPECT_EQ(Socket_Send(id, WirePacket{"tarde"}.Bytes()), SendResult::Done);
}

// It comes in many reads, and what follows it in the same reads is kept.
TEST_F(Link, AFrameOfTheLongestBodyIsTakenWhole) {
  Start();
  NodePeer peer = Open();
  constexpr size_t kPacketHeaderSize = 16;
  // Packet header and text together fill a frame body to its limit exactly.
  const std::string longest(kLongestFrameBody - kPacketHeaderSize, 'x');
  peer.Send(WirePacket{longest}.Frame() + WirePacket{"tras"}.Frame());
  peer.Finish();
  EXPECT_THAT(Next(3), ElementsAre(longest, "tras", "closed"));
}

TEST_F(Link, BadInputClosesThatLinkOnly) {
  Start();
  NodePeer healthy = Open();
  std::string badCheck = Sealed_Frame("x");
  // Changes one bit in byte 18 of the sealed body, behind the six bytes of header.
  badCheck[6 + 18] ^= 1;
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"QXZZ\1\1", {"event 5000", "closed"}},
      {ByteWriter().Bytes("QXCP").U16(40001).Take(), {"event 5000", "closed"}},
      {badCheck, {"event 5000", "closed"}},
      {Sealed_Frame("sellado") + WirePacket{"abierto"}.Frame(),
       {"event 5003", "sellado", "closed"}},
  };
  for (const auto& [bytes, expected] : cases) {
    NodePeer peer = Open();
    peer.Send(bytes + WirePacket{"never"}.Frame());
    // Reading to the end waits until the link has closed, so all its entries are queued before the
    // first is taken and their order does not depend on timing.
    peer.ReceiveAll();
    peer.Close();
    EXPECT_EQ(Next(expected.size()), expected);
  }
  healthy.SendBody("sigue");
  EXPECT_EQ(Next(), "sigue");
}

TEST_F(Link, APeerThatDiesIsReportedByItsWindowsNumber) {
  Start();
  NodePeer peer = Open();
  peer.Reset();
  // 10054 is WSAECONNRESET, in place of the system's own number for a reset.
  EXPECT_THAT(Next(2), ElementsAre("event 10054", "closed"));
}

TEST_F(Link, PacketsHeldBackByAFullQueueArriveBeforeTheClose) {
  Start();
  NodePeer peer = Open();
  std::string flood;
  for (int i = 0; i < 2500; ++i) flood += WirePacket{fmt::format("n{:05}", i)}.Frame();
  peer.Send(flood);
  ASSERT_TRUE(Wait_Until([&] { return queue.IsFull(); }));
  // The queue counts as full at 1000, but packets already read may still be added, hence the
  // margin. The rest stay with the link until taking entries makes room and wakes the manager.
  EXPECT_LT(queue.PendingCount(), 1100);

  // Ends the peer's side while packets are still held back; "closed" must wait behind all 2500.
  std::jthread finisher([&] { peer.Finish(); });
  for (int i = 0; i < 2500; ++i) ASSERT_EQ(Next(), fmt::format("n{:05}", i));
  EXPECT_EQ(Next(), "closed");
}

TEST_F(Link, ASilentPeerGetsKeepAlivesAWarningAndAClose) {
  Start({.links = {.timeouts = {.keepAlive = 100ms, .receive = 1s, .linger = 100ms}}});
  NodePeer peer = Open();
  // An hour back on the program's clock. A deadline that followed it would come an hour late, and
  // Next would answer "(nothing)".
  Clock_Set_Offset(-3'600'000);  // the deadlines must not follow
  EXPECT_THAT(Next(3), ElementsAre("event 17", "event 14", "closed"));
  EXPECT_THAT(peer.ReceiveAll(), testing::EndsWith(Wire_Frame("QXCP", "")));
  Clock_Set_Offset(0);
}

TEST_F(Link, APeerThatStopsReadingRefusesPacketsAndIsGivenUp) {
  Start(
      {.links = {.timeouts = {.sendExtension = 1s, .send = 2s, .receive = 600s, .linger = 100ms}}});
  NodePeer peer = Open();
  EXPECT_EQ(Socket_Send(id, std::string(39966, 'x')), SendResult::TooLong);
  const std::string packet = WirePacket{std::string(30000, 'x')}.Bytes();
  // Sends until the socket's buffers are full and a send is no longer Done, then tries again until
  // the first event is queued.
  ASSERT_TRUE(Wait_Until([&] {
    while (Socket_Exists(id) && !queue.HasEntries() &&
           Socket_Send(id, packet) == SendResult::Done) {
    }
    return queue.HasEntries();
  }));
  EXPECT_THAT(Next(3), ElementsAre("event 30", "send timed out", "closed"));
}

TEST_F(Link, ConnectsThatCannotSucceedEndWithTheirEvent) {
  Start({.links = {.timeouts = {.receive = 200ms}}});
  Connect(Free_Port());
  EXPECT_EQ(Next(), "event 7");

  // The listener never answers, neither as a TLS server nor as a proxy.
  const NetConnection silent = Connection(listener.Port(), "");
  ASSERT_EQ(Socket_Connect_Node(silent), ConnectResult::Started);
  EXPECT_EQ(Next(), "event 7");
  // Port 1 is only the target named to the proxy; the connection itself goes to the listener.
  Connect(1, "NOCRYPT", {.host = "127.0.0.1", .port = listener.Port()});
  EXPECT_EQ(Next(), "event 7");
}

TEST_F(Link, ANodeIsConnectedOnlyOnce) {
  Start();
  NodePeer peer = Open();
  EXPECT_EQ(Socket_Connect_Node(*IPR_Find_Code(kServerCode)), ConnectResult::AlreadyConnected);
  EXPECT_EQ(Dotted_Address(Socket_Peer_Address(id)), "127.0.0.1");
}

TEST_F(Link, RawLinksCarryOnlyTheData) {
  Start({.links = {.rawRecordLength = 8}});
  NodePeer records = Open("FREE");
  // Only the five bytes of "datos" go out: neither packet header, nor the part before them, nor
  // the extension.
  Socket_Send(id, WirePacket{.body = Message_Part(12, "datos"), .extension = "0123456789"}.Bytes());
  EXPECT_EQ(records.Receive(5), "datos");
  // 19 bytes make two records of eight; the last three wait for more and yield nothing.
  records.Send("registroREGISTROreg");
  EXPECT_THAT(Next(2), ElementsAre("registro", "REGISTRO"));
  EXPECT_EQ(last.type, EntryType::RawRecord);

  NodePeer stream = Open("SIF");
  stream.Send("un flujo");
  EXPECT_EQ(Next(), "un flujo");
  // Sent only after the first piece was taken, because a stream has no records and the two could
  // arrive as one.
  stream.Send("fin");
  stream.Finish();
  EXPECT_THAT(Next(2), ElementsAre("fin", "closed"));
}

TEST_F(Link, RouteTracesAreStampedInEachLinksOwnCopy) {
  Start();
  NodePeer peer = Open();
  const std::string packet = WirePacket{"099" + std::string(120, '\0')}.Bytes();
  Socket_Send(id, packet);
  Socket_Send(id, packet);
  for (int copy = 0; copy < 2; ++copy) {
    const std::string body = peer.ReceiveBody();
    // At 97 stands the number of stamp bytes used, 8 after one stamp, then the address 127.0.0.1.
    // The second copy also says 8, so stamping did not touch the caller's packet.
    EXPECT_EQ(body.substr(97, 6), std::string("\x08\0\x7F\0\0\x01", 6));
    peer.SendBody(body);
    // The way back adds a second stamp of eight bytes.
    EXPECT_EQ(Load<uint16_t>(&Next()[97]), 16);
  }
}

TEST_F(Link, AClientMayAskTheTimeButNotTellIt) {
  const uint16_t port = Listen("NOCRYPT");
  NodePeer client(TcpPeer::Connect(port), "0001");
  const auto request = [](uint16_t index, size_t size = 191) {
    return ByteWriter().PaddedText("869", size).WriteAt(97, index).Take();
  };
  // None of these indexes is that of a request with just the asker's stamp, which is 12. The next
  // request has that index but is too short.
  for (const uint16_t index : {0, 8, 13, 20, 24, 60000}) client.SendBody(request(index));
  client.SendBody(request(12, 150));
  client.SendBody(request(12));
  client.SendBody("luego");

  EXPECT_EQ(Next(), "connected");
  EXPECT_EQ(Next(), "") << "the first names the link, and nothing else comes of them";
  EXPECT_EQ(Parse_Packet(last.data).source, Node_Code_From_Text("0001"));
  EXPECT_EQ(Next(), "luego");
  // 207 bytes are the packet header's 16 and the body's 191. They are the first bytes that the
  // client gets, so the malformed requests drew no answer.
  const std::string answer = WirePacket::Parse(client.Receive(6 + 207).substr(6)).body;
  // The server added two stamps of four bytes: 12 + 8.
  EXPECT_EQ(Load<uint16_t>(&answer[97]), 20);
  EXPECT_EQ(Load<uint32_t>(&answer[147 + 12]), 1000u);
  EXPECT_EQ(Clock_Get_Offset(), 0);
}

TEST(TimeStamps, TheAskerFollowsThePeerUnlessTheExchangeWasSlow) {
  const auto exchange = [](uint32_t peerIsAhead, uint32_t peerHoldsItFor) {
    std::string packet = Time_Sync_Request(1);
    Time_Stamp_Packet(packet, {});
    const uint32_t asked = Load<uint32_t>(&packet[16 + 99 + 8]);
    Time_Stamp_Packet(packet, {.receivedOnAcceptedLink = true});
    // Replaces the two stamps of the answering side, in seconds, to play a peer whose clock is
    // ahead and who kept the request for a while.
    Store(&packet[16 + 99 + 12], asked + peerIsAhead);
    Store(&packet[16 + 99 + 16], asked + peerIsAhead + peerHoldsItFor);
    return Time_Stamp_Packet(packet, {}).alert;
  };
  EXPECT_EQ(exchange(3600, 0), "");
  // Seconds in the packet, milliseconds in the offset: 3600 becomes 3,600,000, give or take a
  // minute.
  EXPECT_NEAR(Clock_Get_Offset(), 3'600'000, 60'000);
  EXPECT_THAT(exchange(7200, 6), testing::StartsWith("ALERT: Time adjustment rejected"));
  EXPECT_NEAR(Clock_Get_Offset(), 3'600'000, 60'000);
  // No fixture restores the clock here, and later tests share it.
  Clock_Set_Offset(0);
}

}  // namespace
}  // namespace kiv::test
