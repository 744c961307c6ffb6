// What waits to be sent to a peer that does not read is bounded.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <fstream>
#include <stop_token>
#include <thread>
#include <vector>

#include "net/peers/peers_fixture.h"

namespace kiv::builder {
namespace {

using test::Message_Part;
using testing::HasSubstr;

constexpr uint64_t kMiB = 1 << 20;

// Under the address sanitizer, what is freed is held back a while, which is no memory of the
// program's.
test::RunOptions Without_Quarantine() {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  return {.environment = {fmt::format("ASAN_OPTIONS={}{}quarantine_size_mb=1",
                                      sanitizer ? sanitizer : "", sanitizer ? ":" : "")}};
}

uint64_t Status_Value(pid_t process, std::string_view name) {
  std::ifstream status(fmt::format("/proc/{}/status", process));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name)) return std::stoull(line.substr(name.size())) << 10;
  }
  return 0;
}

// The highest resident size of the process so far, in bytes.
uint64_t Peak_Of(pid_t process) { return Status_Value(process, "VmHWM:"); }
uint64_t Resident_Size_Of(pid_t process) { return Status_Value(process, "VmRSS:"); }

// Sends frames for as long as the program takes them, for `time`, until the program holds `enough`
// more than before or until `stop` is asked, and reads `readEachSecond` bytes a second of what it
// answers, a little every `readEvery`.
void Flood(const test::NodePeer& peer, pid_t server, std::chrono::seconds time, uint64_t enough,
           size_t readEachSecond = 0,
           std::chrono::milliseconds readEvery = std::chrono::milliseconds(100),
           const std::string& request = Message_Part(12, "inundar!"), std::stop_token stop = {}) {
  std::string frames;
  for (int i = 0; i < 1000; ++i) frames += test::WirePacket{request}.Frame();
  const uint64_t start = Peak_Of(server);
  const auto end = std::chrono::steady_clock::now() + time;
  auto nextRead = std::chrono::steady_clock::now();
  for (size_t sent = 0; std::chrono::steady_clock::now() < end && !stop.stop_requested();) {
    if (readEachSecond > 0 && std::chrono::steady_clock::now() >= nextRead) {
      nextRead += readEvery;
      std::string some(readEachSecond * readEvery.count() / 1000, '\0');
      if (recv(peer.Handle(), some.data(), some.size(), MSG_DONTWAIT) == 0) break;
    }
    pollfd writable{.fd = peer.Handle(), .events = POLLOUT};
    if (poll(&writable, 1, readEachSecond > 0 ? readEvery.count() : 100) <= 0) continue;
    const ssize_t count = send(peer.Handle(), frames.data() + sent, frames.size() - sent,
                               MSG_DONTWAIT | MSG_NOSIGNAL);
    if (count < 0 && errno != EAGAIN) break;
    if (count > 0) sent = (sent + count) % frames.size();
    if (Peak_Of(server) - start > enough) break;
  }
}

TEST_F(Peers, OneThatNeverReadsCannotMakeTheServerHoldMoreAndOthersAreServed) {
  StartEchoServer(Without_Quarantine());
  test::NodePeer greedy = Join("0001");
  greedy.SendBody(Message_Part(12, "hola"));
  ASSERT_EQ(greedy.ReceiveBody(), Echoed("hola"));

  const pid_t server = running->Handle().Id();
  const uint64_t before = Peak_Of(server);
  Flood(greedy, server, std::chrono::seconds(6), 256 * kMiB);
  EXPECT_LT(Peak_Of(server) - before, 32 * kMiB);

  test::NodePeer other = Join("0002");
  for (int i = 0; i < 100; ++i) {
    other.SendBody(Message_Part(12, std::to_string(i)));
    ASSERT_EQ(other.ReceiveBody(), Echoed(std::to_string(i)));
  }
  greedy.Close();
  other.SendBody(Message_Part(farewell.Number(), ""), 1000);
  EXPECT_EQ(running->Finish().exitCode, 0);
}

// Each asks for a long answer again and again and never reads: each is held back as one alone
// would be, but together they would make the server hold more than one server may. They go on until
// the server has ended one for that, however slow the machine; so many that none is likely to reach
// a link's own bound first, and one that does stops while the others go on.
TEST_F(Peers, ManyThatNeverReadCannotTakeTheServerPastItsBoundAndItGivesTheMemoryBack) {
  constexpr int kGreedy = 16;
  constexpr const char* kServerBound = "the server held more than";
  const auto request = program.Message(14, {Byte("nada")});
  const auto answer = program.Message(15, {Text("datos", 30'000)});
  On_Arrival(program, request, [&](Code& code) { Send(code, answer, Sender()); });
  StartEchoServer(Without_Quarantine());
  const pid_t server = running->Handle().Id();
  std::vector<test::NodePeer> greedy;
  for (int i = 0; i < kGreedy; ++i) {
    greedy.push_back(Join(fmt::format("{:04}", i + 1)));
    greedy.back().SendBody(Message_Part(12, "hola"));
    ASSERT_EQ(greedy.back().ReceiveBody(), Echoed("hola"));
  }

  const uint64_t before = Resident_Size_Of(server);
  {
    std::vector<std::jthread> flooding;
    for (const test::NodePeer& peer : greedy) {
      flooding.emplace_back([&](std::stop_token stop) {
        Flood(peer, server, test::kPatience, 1024 * kMiB, 0, std::chrono::milliseconds(100),
              Message_Part(14, "x"), stop);
      });
    }
    EXPECT_TRUE(
        test::Wait_Until([&] { return running->Log().find(kServerBound) != std::string::npos; }));
  }
  const uint64_t peak = Peak_Of(server) - before;
  EXPECT_LT(peak, 200 * kMiB) << (before >> 20) << " MiB at the start";

  for (test::NodePeer& peer : greedy) peer.Close();
  test::NodePeer other = Join("0999");
  const bool givenBack = test::Wait_Until([&] {
    other.SendBody(Message_Part(12, "hola"));
    EXPECT_EQ(other.ReceiveBody(), Echoed("hola"));
    return Resident_Size_Of(server) < before + 32 * kMiB;
  });
  EXPECT_TRUE(givenBack) << (Resident_Size_Of(server) >> 20) << " MiB";
  const test::RunResult result = Finish(other);
  EXPECT_THAT(result.log, HasSubstr(kServerBound));
}

// Its output moves now and then, so the link is never stuck.
TEST_F(Peers, OneThatReadsTwoKilobytesASecondCannotMakeTheServerHoldMoreEither) {
  StartEchoServer(Without_Quarantine());
  test::NodePeer slow = Join("0001");
  slow.SendBody(Message_Part(12, "hola"));
  ASSERT_EQ(slow.ReceiveBody(), Echoed("hola"));

  const pid_t server = running->Handle().Id();
  const uint64_t before = Peak_Of(server);
  Flood(slow, server, std::chrono::seconds(10), 256 * kMiB, 2000);
  EXPECT_LT(Peak_Of(server) - before, 32 * kMiB);
  slow.Close();
  test::NodePeer other = Join("0002");
  Finish(other);
}

TEST_F(Peers, AProgramThatGoesOnSendingToAPeerThatDoesNotReadEndsItsLink) {
  const auto big = program.Message(14, {Text("datos", 30'000)});
  const Expr count = program.Variable(Int32("cuenta"));
  On_Arrival(program, big, [&](Code& code) {
    code.For(count, 1, 6000, [&] { Send(code, big, Sender()); });
    code.Print("enviado");
  });
  StartEchoServer(Without_Quarantine());
  test::NodePeer greedy = Join("0001");
  const pid_t server = running->Handle().Id();
  const uint64_t before = Peak_Of(server);
  greedy.SendBody(Message_Part(14, "x"));
  ASSERT_TRUE(running->WaitForPrinted("enviado"));
  EXPECT_LT(Peak_Of(server) - before, 100 * kMiB) << "180 MB were sent";
  greedy.Close();
  test::NodePeer other = Join("0002");
  const test::RunResult result = Finish(other);
  EXPECT_THAT(result.log, HasSubstr("0001 ended: more than 64 MiB waited for it"));
}

// Each sends while the other is too busy to read, and neither may keep the other back for good.
TEST(LinkMemory, TwoProgramsThatFloodEachOtherBothGetEverything) {
  constexpr int kMessages = 100'000;
  struct Flooder {
    explicit Flooder(const char* name) : program(name) {
      On_Arrival(program, data, [&](Code& code) {
        code.Increment(received);
        code.If(received == kMessages, [&] { code.Print("todo"); });
      });
    }
    void SendAll(Code& code, const Expr& to) {
      code.For(sent, 1, kMessages, [&] { Send(code, data, to); });
    }

    ProgramBuilder program;
    MessageHandle data = program.Message(1, {Binary("datos", 100)});
    MessageHandle go = program.Message(2, {Byte("nada")});
    Expr sent = program.Variable(Int32("enviados"));
    Expr received = program.Variable(Int32("recibidos"));
  };
  const uint16_t port = test::Free_Port();
  Flooder server("servidor");
  server.program.Header().networkFlags = kServerNode;
  On_Arrival(server.program, server.go, [&](Code& code) { server.SendAll(code, Sender()); });
  server.program.Start([&](Code& code) {
    Listen(code, "NOCRYPT");
    code.Print("escucha");
    Serve(code);
  });
  Flooder client("cliente");
  client.program.Header().networkFlags = kDirectNode;
  On_Arrival(client.program, Net_Event_Message(client.program), [&](Code& code) {
    Send(code, client.go, "$");
    client.SendAll(code, "$");
  });
  client.program.Start([&](Code& code) {
    Name_Node(code, "0001");
    Connect(code, {"$", fmt::format("127.0.0.1:{}", port), "NOCRYPT"});
    Serve(code);
  });

  test::Installation installation;
  const auto serving = installation.Start(
      server.program, {.environment = {fmt::format("QZLPORT={}", port), "no_proxy=*"}});
  ASSERT_TRUE(serving->WaitForPrinted("escucha"));
  const auto start = std::chrono::steady_clock::now();
  const auto asking = installation.Start(client.program, {.environment = {"no_proxy=*"}});
  EXPECT_TRUE(asking->WaitForPrinted("todo"));
  EXPECT_TRUE(serving->WaitForPrinted("todo"));
  // Each holding the other back, they would take many minutes; otherwise a few seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(45));
  for (auto* running : {asking.get(), serving.get()}) running->Handle().Signal();
  asking->Finish();
  serving->Finish();
}

}  // namespace
}  // namespace kiv::builder
