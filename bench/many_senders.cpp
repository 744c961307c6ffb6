// 100 fast senders through one server to one receiver that takes their messages more slowly than
// they come: the messages lost, which must be none, and the server's peak memory against its
// memory at the start.
#include <fmt/format.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "builder/network.h"
#include "support/figure.h"
#include "support/programs/run.h"
#include "support/servers/node_peer.h"

namespace {

using namespace kiv;
using namespace kiv::builder;
using namespace kiv::bench;

// Starts a server program that relays each message to node 0999, connects that receiver and 100
// senders, and lets every sender push 2,000 messages from its own thread. The main thread reads as
// the receiver and pauses regularly, so messages pile up behind it. Sender and sequence numbers
// inside each text reveal loss and disorder, and the server's memory is read from /proc before and
// after.
constexpr int kSenders = 100;
constexpr int kEach = 2000;
constexpr size_t kTextSize = 1000;
constexpr int kTakenBeforePause = 100;
constexpr auto kPause = std::chrono::milliseconds(5);
constexpr double kLimit = 1.5;

// In bytes.
uint64_t Status_Value(pid_t process, std::string_view name) {
  std::ifstream status(fmt::format("/proc/{}/status", process));
  for (std::string line; std::getline(status, line);) {
    // A line such as "VmRSS:   12345 kB" leaves its number after the name; stoull skips the spaces
    // and stops at the unit. The shift turns 12,345 KiB into 12,641,280 bytes.
    if (line.starts_with(name)) return std::stoull(line.substr(name.size())) << 10;
  }
  Require(false, "the server's status");
  return 0;
}

// Codes run from 0001 to 0100, so none collides with the receiver's 0999.
std::string Code_Of(int sender) { return fmt::format("{:04}", sender + 1); }

std::string Frames_Of(int sender) {
  std::string frames;
  for (int i = 0; i < kEach; ++i) {
    // Message 42 of sender 7 begins with 007000042, and dots fill the rest up to 1,000 characters.
    std::string text = fmt::format("{:03}{:06}", sender, i);
    text.resize(kTextSize, '.');
    frames += test::WirePacket{test::Message_Part(13, text), Code_Of(sender)}.Frame();
  }
  return frames;
}

}  // namespace

int main() {
  ProgramBuilder server("servidor");
  server.Header().networkFlags = kServerNode;
  const MessageHandle relayed = server.Message(13, {Text("texto", kTextSize)});
  On_Arrival(server, relayed, [&](Code& code) { Send(code, relayed, "0999"); });
  server.Start([&](Code& code) {
    Listen(code, "NOCRYPT");
    Serve(code);
  });
  const uint16_t port = test::Free_Port();
  test::Installation installation;
  const auto running =
      installation.Start(server, {.environment = {fmt::format("QZLPORT={}", port), "no_proxy=*"}});
  const pid_t process = running->Handle().Id();

  test::NodePeer receiver(test::TcpPeer::Connect(port), "0999");
  receiver.SendBody(test::Message_Part(13, "hola"));
  // This first message comes back to its own sender. Taking it here proves the relay works and
  // keeps it out of the count below.
  Require(receiver.ReceivePacket().has_value(), "the server passes messages on");
  std::vector<test::NodePeer> senders;
  for (int s = 0; s < kSenders; ++s) senders.emplace_back(test::TcpPeer::Connect(port), Code_Of(s));
  // Read once all links are made, so that connecting them is not counted as growth under load.
  const uint64_t start = Status_Value(process, "VmRSS:");

  std::atomic<int> failed = 0;
  std::vector<std::jthread> sending;
  for (int s = 0; s < kSenders; ++s) {
    sending.emplace_back([&, s] {
      // An exception that left the thread would terminate the whole process, so a failure is
      // counted and judged at the end.
      try {
        senders[s].Send(Frames_Of(s));
      } catch (const std::exception&) {
        ++failed;
      }
    });
  }
  std::vector<int> next(kSenders, 0);
  int received = 0;
  int outOfOrder = 0;
  try {
    while (received < kSenders * kEach) {
      const std::optional<test::WirePacket> packet = receiver.ReceivePacket();
      if (!packet || !packet->body.starts_with("013")) break;
      // The body starts with 013, followed by three digits of sender and six of sequence:
      // 013007000042 gives 7 and 42.
      const int sender = std::stoi(packet->body.substr(3, 3));
      const int number = std::stoi(packet->body.substr(6, 6));
      if (sender >= kSenders) break;
      outOfOrder += number != next[sender] ? 1 : 0;
      // Continuing from the number that arrived counts a gap once: 0, 1, 3, 4 is one message out
      // of order.
      next[sender] = number + 1;
      // 200,000 messages bring 2,000 pauses, at least 10 seconds in all.
      if (++received % kTakenBeforePause == 0) std::this_thread::sleep_for(kPause);
    }
  } catch (const std::exception& failure) {
    fmt::print(stderr, "  the receiver's link: {}\n", failure.what());
  }
  for (std::jthread& thread : sending) thread.join();
  // VmHWM is the highest resident size so far. It has to be read while the server still runs,
  // before the signal below.
  const uint64_t peak = Status_Value(process, "VmHWM:");
  const int lost = kSenders * kEach - received;
  fmt::print(stderr,
             "  {} of {} messages lost, {} out of order; {} MiB at the start, {} at the peak\n",
             lost, kSenders * kEach, outOfOrder, start >> 20, peak >> 20);
  for (test::NodePeer& sender : senders) sender.Close();
  receiver.Close();
  running->Handle().Signal();
  const test::RunResult result = running->Finish();
  if (lost != 0) fmt::print(stderr, "{}\n", result.log);
  Require(lost == 0 && outOfOrder == 0 && failed == 0, "every message, in order");
  return Report("many-senders", static_cast<double>(peak) / static_cast<double>(start), kLimit);
}
