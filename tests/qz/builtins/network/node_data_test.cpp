#include <fmt/format.h>
#include <gmock/gmock.h>

#include "builder/network.h"
#include "support/children.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

int Counter(const std::string& line, int field) {
  return std::stoi(line.substr(5 + field * 10, 10));
}

// A server hears from two clients, one much busier than the other, and is asked about each link.
TEST(NodeConnectionData, EachNodeHasTheCountersOfItsOwnLink) {
  constexpr int kBusyOrders = 20;
  test::Installation installation;
  const uint16_t port = test::Free_Port();
  test::Set_Variable("no_proxy", "*");

  ProgramBuilder server("central");
  server.Header().networkFlags = kServerNode;
  const auto order = server.Message(1, {Int32("numero")});
  const auto done = server.Message(2, {Int32("numero")});
  const Expr finished = server.Variable(Int32("terminados"));
  On_Arrival(server, order, [](Code&) {});
  On_Arrival(server, done, [&](Code& code) {
    code.Set(finished, finished + 1);
    code.If(finished == 2, [&] {
      for (const char* node : {"0001", "0002", "0003"}) code.Print(Builtin(Fn::DatosTcp, {node}));
      code.Finish();
    });
  });
  server.Start([&](Code& code) {
    Listen(code, "NOCRYPT");
    code.Print("escucha");
    Serve(code);
  });
  const auto running =
      installation.Start(server, {.environment = {fmt::format("QZLPORT={}", port)}});
  ASSERT_TRUE(running->WaitForPrinted("escucha"));

  const auto client = [&](const char* name, int orders) {
    ProgramBuilder program(fmt::format("cliente{}", name));
    program.Header().networkFlags = kDirectNode;
    const auto sent = program.Message(1, {Int32("numero")});
    const auto last = program.Message(2, {Int32("numero")});
    const MessageHandle notice = Net_Event_Message(program);
    const Expr counter = program.Variable(Int32("contador"));
    On_Arrival(program, notice, [&](Code& code) {
      code.If(
          notice["evento"] == kConnectedEvent,
          [&] {
            code.For(counter, 1, orders, [&] { Send(code, sent, "$"); });
            Send(code, last, "$");
          },
          [&] { code.Finish(); });
    });
    program.Start([&](Code& code) {
      Name_Node(code, name);
      Connect(code, {"$", fmt::format("127.0.0.1:{}", port), "NOCRYPT"});
      Serve(code);
    });
    return installation.Start(program);
  };
  const auto busy = client("0001", kBusyOrders);
  const auto quiet = client("0002", 1);

  const test::RunResult result = running->Finish();
  busy->Finish();
  quiet->Finish();
  ASSERT_EQ(result.printed.size(), 4u) << result.log;
  const std::string& busyLine = result.printed[1];
  const std::string& quietLine = result.printed[2];
  for (const std::string& line : {busyLine, quietLine}) {
    ASSERT_EQ(line.size(), 5u + 9 * 10 + 20) << line;
    EXPECT_EQ(line.substr(0, 35), "00000" + fmt::format("{0:10}{0:10}{0:10}", 0));
    EXPECT_EQ(Counter(line, 8), 0) << "nothing of that node waits";
  }
  // Received: the orders, the last message and the greeting; time requests may add a few.
  EXPECT_GE(Counter(busyLine, 4), kBusyOrders + 1);
  EXPECT_GE(Counter(quietLine, 4), 2);
  EXPECT_LT(Counter(quietLine, 4), kBusyOrders);
  EXPECT_EQ(result.printed[3], "") << "a node without a link";
}

}  // namespace
}  // namespace kiv::builder
