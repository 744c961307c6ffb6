// A file between nodes whose sender stops sending. The test is the server, which passes packets
// from one program to the other until it stops.
#include <poll.h>
#include <sys/socket.h>

#include <thread>

#include "net/transfer/agent_fixture.h"
#include "net/transfer/file_receiver.h"

namespace kiv::builder {
namespace {

bool Holds_Arrivals(const RelayedNode& node) {
  return fs::exists(node.Arrivals()) && !fs::is_empty(node.Arrivals());
}

class StoppedTransfer : public testing::Test {
 protected:
  StoppedTransfer() { Write_File(sender.installation / "grande", Noise(1'000'000)); }

  // Passes on the file's description and a few pieces of it, then drops the sender, which is told
  // that its file failed.
  void PassTheStart() {
    receiver.Start();
    sender.Start();
    for (int pieces = 0; pieces < 4;) {
      const auto packet = sender.link->ReceivePacket();
      ASSERT_TRUE(packet);
      if (!packet->body.starts_with("884")) continue;
      receiver.link->SendBody(packet->body);
      ++pieces;
    }
    sender.link->Close();
    EXPECT_THAT(sender.running->Finish().printed, ElementsAre("112"));
  }

  RelayedNode sender{"0001", 1,
                     [](Code& code) { Upload(code, "grande", {.node = "0002", .speed = 64}); }};
  RelayedNode receiver{"0002", 1};
};

TEST_F(StoppedTransfer, FailsAndLeavesNothingWhenItsLinkCloses) {
  PassTheStart();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Holds_Arrivals(receiver) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(Holds_Arrivals(receiver)) << "the start has arrived";
  receiver.link->Close();
  EXPECT_THAT(receiver.running->Finish().printed, ElementsAre("106"));
  EXPECT_FALSE(Holds_Arrivals(receiver));
}

TEST_F(StoppedTransfer, FailsAndLeavesNothingWhenItsSenderIsSilentForFortySeconds) {
  PassTheStart();
  const auto start = std::chrono::steady_clock::now();
  std::jthread keepAlive([&](std::stop_token stop) {
    const std::string frame = test::Wire_Frame("QXCP", "");
    for (int tick = 0; !stop.stop_requested(); ++tick) {
      if (tick % 20 == 0) send(receiver.link->Handle(), frame.data(), frame.size(), MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  ASSERT_TRUE(receiver.running->WaitForPrinted("106"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(35));
  EXPECT_FALSE(Holds_Arrivals(receiver));
  keepAlive = {};
  receiver.link->Close();
  EXPECT_EQ(receiver.running->Finish().exitCode, 0);
}

// Other traffic takes the whole of the file's speed, and the file still goes on now and then, or
// its receiver would take its sender for gone.
TEST(BusyTransfer, GoesOnWhileOtherTrafficTakesItsWholeSpeed) {
  RelayedNode sender{"0001", 1,
                     [](Code& code) { Upload(code, "grande", {.node = "0002", .speed = 64}); }};
  Write_File(sender.installation / "grande", Noise(1'000'000));
  const MessageHandle echo = sender.program.Message(12, {Text("texto", 8)});
  On_Arrival(sender.program, echo, [&](Code& code) { Send(code, echo, Sender()); });
  sender.Start();
  ASSERT_TRUE(sender.link->ReceivePacket());

  std::string burst;
  for (int i = 0; i < 20; ++i) {
    burst += test::WirePacket{test::Message_Part(12, "ocupado!"), "ME00"}.Frame();
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  Clock::time_point lastPiece = start;
  Clock::duration longestSilence{};
  int echoes = 0;
  while (Clock::now() - start < std::chrono::seconds(25)) {
    sender.link->Send(burst);
    for (pollfd readable{.fd = sender.link->Handle(), .events = POLLIN};
         poll(&readable, 1, 10) > 0;) {
      const auto packet = sender.link->ReceivePacket();
      ASSERT_TRUE(packet);
      if (!packet->body.starts_with("884")) {
        ++echoes;
        continue;
      }
      longestSilence = std::max(longestSilence, Clock::now() - lastPiece);
      lastPiece = Clock::now();
    }
  }
  longestSilence = std::max(longestSilence, Clock::now() - lastPiece);
  EXPECT_GT(echoes, 10'000) << "the other traffic is more than the file's speed";
  EXPECT_LT(longestSilence, FileReceiver::kSilenceLimit / 2);
  sender.link->Close();
  sender.running->Finish();
}

}  // namespace
}  // namespace kiv::builder
