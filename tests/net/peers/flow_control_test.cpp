// Many fast senders through one server to one receiver that is slower than all of them.
#include <atomic>
#include <thread>
#include <vector>

#include "net/peers/peers_fixture.h"

namespace kiv::builder {
namespace {

using test::Message_Part;
using testing::HasSubstr;
using testing::Not;

constexpr int kSenders = 8;
constexpr int kEach = 12'000;
constexpr size_t kTextSize = 1000;

std::string Numbered(int sender, int number) {
  std::string text = fmt::format("{:02}{:06}", sender, number);
  text.resize(kTextSize, '.');
  return text;
}

// Each of the senders' messages, 96 MB in all, goes on to one node. That node reads nothing for
// some seconds, then everything: its server slows the senders down meanwhile, those that begin
// late too, and loses nothing.
TEST_F(Peers, AServerSlowsTheSendersOfAReceiverThatCannotKeepUpAndLosesNothing) {
  const MessageHandle relayed = program.Message(13, {Text("texto", kTextSize)});
  On_Arrival(program, relayed, [&](Code& code) { Send(code, relayed, "0999"); });
  StartEchoServer();
  test::NodePeer receiver = Join("0999");
  receiver.SendBody(Message_Part(12, "hola"));
  ASSERT_EQ(receiver.ReceiveBody(), Echoed("hola"));

  std::vector<test::NodePeer> senders;
  for (int s = 0; s < kSenders; ++s) senders.push_back(Join(fmt::format("{:04}", s + 1)));
  std::atomic<int> failedSenders = 0;
  std::vector<std::jthread> sending;
  for (int s = 0; s < kSenders; ++s) {
    sending.emplace_back([&, s] {
      // The others begin when the first has held the receiver up already.
      if (s > 0) std::this_thread::sleep_for(std::chrono::seconds(2));
      std::string frames;
      for (int i = 0; i < kEach; ++i) {
        frames +=
            test::WirePacket{Message_Part(13, Numbered(s, i)), fmt::format("{:04}", s + 1)}.Frame();
      }
      try {
        senders[s].Send(frames);
      } catch (const std::exception&) {
        ++failedSenders;
      }
    });
  }

  // Busy, but alive: well within the time after which a receiver that takes nothing is dropped.
  std::this_thread::sleep_for(std::chrono::seconds(8));
  std::vector<int> next(kSenders, 0);
  int received = 0;
  int outOfOrder = 0;
  // As a live client does, so that a slow machine's longer run is not taken for a silent receiver.
  auto lastKeepAlive = std::chrono::steady_clock::time_point{};
  while (received < kSenders * kEach) {
    if (std::chrono::steady_clock::now() - lastKeepAlive > std::chrono::seconds(2)) {
      receiver.Send(test::Wire_Frame("QXCP", ""));
      lastKeepAlive = std::chrono::steady_clock::now();
    }
    std::optional<test::WirePacket> packet;
    try {
      packet = receiver.ReceivePacket();
    } catch (const std::exception& failure) {
      ADD_FAILURE() << failure.what();
    }
    if (!packet) break;
    const std::string& body = packet->body;
    if (!body.starts_with("013")) {
      ADD_FAILURE() << "unexpected " << body.substr(0, 20);
      break;
    }
    const int sender = std::stoi(body.substr(3, 2));
    const int number = std::stoi(body.substr(5, 6));
    if (number != next.at(sender)) ++outOfOrder;
    next[sender] = number + 1;
    ++received;
  }
  for (std::jthread& thread : sending) thread.join();
  EXPECT_EQ(received, kSenders * kEach);
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(failedSenders, 0);

  for (test::NodePeer& sender : senders) sender.Close();
  const test::RunResult result = Finish(receiver);
  EXPECT_THAT(result.log, Not(HasSubstr("ended")));
}

// The sender is held back for the one receiver, and its messages for the other wait with it, but
// only until the receiver that takes nothing is dropped for it.
TEST_F(Peers, ASenderHeldBackForAReceiverThatTakesNothingGoesOnOnceThatReceiverIsDropped) {
  constexpr int kEachWay = 20'000;
  const MessageHandle toStuck = program.Message(13, {Text("texto", kTextSize)});
  const MessageHandle toReader = program.Message(14, {Text("texto", kTextSize)});
  const MessageHandle hurry = program.Message(16, {Byte("nada")});
  On_Arrival(program, toStuck, [&](Code& code) { Send(code, toStuck, "0999"); });
  On_Arrival(program, toReader, [&](Code& code) { Send(code, toReader, "0998"); });
  // A peer that is silent, or takes nothing, is dropped within seconds.
  On_Arrival(program, hurry, [&](Code& code) { code.Emit(Opcode::Expire, {5, Sender()}); });
  StartEchoServer();
  test::NodePeer stuck = Join("0999");
  stuck.SendBody(Message_Part(16, ""));
  stuck.SendBody(Message_Part(12, "hola"));
  ASSERT_EQ(stuck.ReceiveBody(), Echoed("hola"));
  test::NodePeer reader = Join("0998");
  reader.SendBody(Message_Part(12, "hola"));
  ASSERT_EQ(reader.ReceiveBody(), Echoed("hola"));
  test::NodePeer sender = Join("0001");

  std::atomic<bool> sent = false;
  std::jthread sending([&] {
    std::string frames;
    for (int i = 0; i < kEachWay; ++i) {
      for (const int number : {13, 14}) {
        frames += test::WirePacket{Message_Part(number, Numbered(0, i)), "0001"}.Frame();
      }
    }
    try {
      sender.Send(frames);
      sent = true;
    } catch (const std::exception&) {
    }
  });
  int received = 0;
  try {
    for (; received < kEachWay; ++received) {
      const std::optional<test::WirePacket> packet = reader.ReceivePacket();
      if (!packet || packet->body != Message_Part(14, Numbered(0, received))) break;
    }
  } catch (const std::exception& failure) {
    ADD_FAILURE() << failure.what();
  }
  sending.join();
  EXPECT_EQ(received, kEachWay);
  EXPECT_TRUE(sent);

  stuck.Close();
  sender.Close();
  const test::RunResult result = Finish(reader);
  EXPECT_THAT(result.log, HasSubstr("0999 Error TCP 14"));
}

// A receiver that takes a little at a time keeps its output moving, however much its system
// buffers hold, so it is not taken for one that takes nothing, and its sender waits for it.
TEST_F(Peers, AReceiverThatReadsSlowlyIsNotDroppedAndLosesNothing) {
  constexpr int kEach = 20'000;
  constexpr int kExpiry = 10;  // stuck output warns after 6 s and ends the link 10 s later
  const MessageHandle relayed = program.Message(13, {Text("texto", kTextSize)});
  const MessageHandle hurry = program.Message(16, {Byte("nada")});
  On_Arrival(program, relayed, [&](Code& code) { Send(code, relayed, "0999"); });
  On_Arrival(program, hurry, [&](Code& code) { code.Emit(Opcode::Expire, {kExpiry, Sender()}); });
  StartEchoServer();
  test::NodePeer receiver = Join("0999");
  receiver.SendBody(Message_Part(16, ""));
  receiver.SendBody(Message_Part(12, "hola"));
  ASSERT_EQ(receiver.ReceiveBody(), Echoed("hola"));
  test::NodePeer sender = Join("0001");
  std::atomic<bool> sent = false;
  std::jthread sending([&] {
    std::string frames;
    for (int i = 0; i < kEach; ++i) {
      frames += test::WirePacket{Message_Part(13, Numbered(0, i)), "0001"}.Frame();
    }
    try {
      sender.Send(frames);
      sent = true;
    } catch (const std::exception&) {
    }
  });

  // About 20 KB a second, for longer than stuck output is given: far less than its system
  // buffers, which the server fills at once, so that its own buffer has room only now and then.
  const auto slowUntil = std::chrono::steady_clock::now() + std::chrono::seconds(2 * kExpiry);
  int received = 0;
  try {
    for (; received < kEach; ++received) {
      const std::optional<test::WirePacket> packet = receiver.ReceivePacket();
      if (!packet || packet->body != Message_Part(13, Numbered(0, received))) break;
      if (std::chrono::steady_clock::now() < slowUntil) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // As a client does while it has nothing to say.
        if (received % 20 == 0) receiver.Send(test::Wire_Frame("QXCP", ""));
      }
    }
  } catch (const std::exception& failure) {
    ADD_FAILURE() << failure.what();
  }
  sending.join();
  EXPECT_EQ(received, kEach);
  EXPECT_TRUE(sent);

  // Over the same link.
  sender.Close();
  Finish(receiver);
}

// A kiv client ends its own link when its output stands still for the time that stuck output is
// given, here the shortest that a program may set: a second, then one more. Held back by its server
// for a receiver that drains slowly for much longer, it keeps its link and loses nothing, though a
// node held back with it has nothing more to send and so never ends its wait, and though a peer
// that reads none of the long answers that it asked for makes the server hold far more for it.
TEST_F(Peers, AClientHeldBackForASlowReceiverKeepsItsLinkAndLosesNothing) {
  constexpr int kEach = 20'000;
  constexpr int kClientExpiry = 1;
  constexpr int kGreedyRequests = 1500;
  constexpr auto kSlowFor = std::chrono::seconds(10);
  const MessageHandle request = program.Message(14, {Byte("nada")});
  const MessageHandle answer = program.Message(15, {Text("datos", 30'000)});
  On_Arrival(program, request, [&](Code& code) { Send(code, answer, Sender()); });
  const MessageHandle relayed = program.Message(13, {Text("texto", kTextSize)});
  const MessageHandle hurry = program.Message(16, {Byte("nada")});
  const MessageHandle rush = program.Message(17, {Byte("nada")});
  On_Arrival(program, relayed, [&](Code& code) { Send(code, relayed, "0999"); });
  On_Arrival(program, hurry, [&](Code& code) { code.Emit(Opcode::Expire, {10, Sender()}); });
  // The server's side of the client's link keeps the same clocks, so that its keep-alives come in
  // time for the client.
  On_Arrival(program, rush, [&](Code& code) {
    code.Emit(Opcode::Expire, {kClientExpiry, Sender()});
  });
  StartEchoServer();
  // What its answers take, 45 MB, is less than one link may hold, and more than bursts may bring.
  test::NodePeer greedy = Join("0003");
  std::string requests;
  for (int i = 0; i < kGreedyRequests; ++i) {
    requests += test::WirePacket{Message_Part(14, "x"), "0003"}.Frame();
  }
  greedy.Send(requests);
  test::NodePeer receiver = Join("0999");
  receiver.SendBody(Message_Part(16, ""));
  receiver.SendBody(Message_Part(12, "hola"));
  ASSERT_EQ(receiver.ReceiveBody(), Echoed("hola"));

  ProgramBuilder client("emisor");
  client.Header().networkFlags = kRoutingNode;
  const MessageHandle data = client.Message(13, {Text("texto", kTextSize)});
  const MessageHandle clientRush = client.Message(17, {Byte("nada")});
  const Expr count = client.Variable(Int32("cuenta"));
  const MessageHandle notice = Net_Event_Message(client);
  const uint16_t connected = client.Event();
  On_Arrival(client, notice, [&](Code& code) {
    code.If(notice["evento"] == kConnectedEvent, [&] { code.Raise(connected); });
  });
  client.Start([&](Code& code) {
    Name_Node(code, "0001");
    Connect(code, {"$", Address(port), "NOCRYPT"});
    code.AllowDispatch();
    code.WaitFor(connected);
    code.Emit(Opcode::Expire, {kClientExpiry, "$"});
    Send(code, clientRush, "$");
    code.For(count, 1, kEach, [&] { Send(code, data, "$"); });
    Serve(code);
  });
  const std::unique_ptr<test::RunningProgram> sender = installation.Start(client);

  // About 20 KB a second, far less than the client sends, and for much longer than its stuck
  // output is given. A client that ended its link leaves the receiver only keep-alives.
  const auto slowUntil = std::chrono::steady_clock::now() + kSlowFor;
  const auto giveUpAt = slowUntil + std::chrono::seconds(60);
  test::NodePeer idle = Join("0002");
  int received = 0;
  try {
    for (; received < kEach + 1; ++received) {
      const std::optional<test::WirePacket> packet = receiver.ReceivePacket(giveUpAt);
      if (!packet || !packet->body.starts_with("013")) break;
      // By now the client has filled the receiver's queue, so this waits, and is held, behind it.
      if (received == 20) idle.SendBody(Message_Part(13, Numbered(2, 0)));
      if (std::chrono::steady_clock::now() < slowUntil) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (received % 20 == 0) receiver.Send(test::Wire_Frame("QXCP", ""));
      }
    }
  } catch (const std::exception& failure) {
    ADD_FAILURE() << failure.what();
  }
  EXPECT_EQ(received, kEach + 1);
  idle.Close();
  greedy.Close();
  sender->Handle().Signal();
  const test::RunResult sent = sender->Finish();
  EXPECT_THAT(sent.log, Not(HasSubstr("(Error de env"))) << sent.log.substr(0, 4000);
  Finish(receiver);
}

}  // namespace
}  // namespace kiv::builder
