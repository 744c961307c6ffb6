// Who may move the desk's prices.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <sstream>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "builder/builtins.h"
#include "builder/network.h"
#include "desk/sample_desk.h"
#include "platform/code_page.h"
#include "support/locations.h"

namespace kiv {
namespace {

// A program on the same machine that knows the desk's port and the quote's layout, and sends a
// quote as the feed does, with a key of its own guessing.
void Write_Intruder(builder::ProgramBuilder& program, const std::string& port) {
  using namespace builder;
  program.Header().networkFlags = kDirectNode;
  const MessageHandle notice = Net_Event_Message(program);
  const MessageHandle quote =
      program.Message(100, {Text("codigo", 8), Decimal("precio", 3, 3), Text("clave", 32)});
  On_Arrival(program, notice, [&](Code& code) {
    code.If(notice["evento"] == kConnectedEvent, [&] {
      code.Set(quote["codigo"], "BHID-K");
      code.Set(quote["precio"], 1);
      code.Set(quote["clave"], "adivinada");
      Send(code, quote, "$");
      code.Print("enviada");
    });
  });
  program.Start([&, port](Code& code) {
    Name_Node(code, "0200");
    Connect(code, {"$", Expr("127.0.0.1:" + port), "COMPRESS"});
    Serve(code);
  });
}

TEST(Links, TheDeskTakesPricesOnlyFromTheFeedThatWasStartedWithIt) {
  test::SampleDesk desk;
  const fs::path feedLog = desk.Directory() / "cotizador.log";
  // The feed is linked and sending.
  ASSERT_TRUE(test::Wait_Until(
      [&] { return To_Utf8(test::Read_File(feedLog)).find("BHID-K") != std::string::npos; }));

  builder::ProgramBuilder program("intruso");
  Write_Intruder(program, desk.Port());
  test::Installation elsewhere;
  const auto intruder = elsewhere.Start(program);
  ASSERT_TRUE(intruder->WaitForPrinted("enviada")) << intruder->Log();
  const fs::path deskLog = desk.Directory() / "qz.log";
  EXPECT_TRUE(test::Wait_Until([&] {
    return std::ranges::count(test::Printed_Lines(To_Utf8(test::Read_File(deskLog))),
                              "Cotización rechazada de 0200") > 0;
  })) << To_Utf8(test::Read_File(deskLog));
}

// The local addresses, in the kernel's hex, of the sockets listening on this port.
std::vector<std::string> Listening_Addresses(const std::string& port) {
  const std::string wanted = fmt::format(":{:04X}", std::stoi(port));
  std::vector<std::string> addresses;
  std::istringstream table(test::Read_File("/proc/net/tcp"));
  std::string line;
  std::getline(table, line);
  for (std::string slot, local, remote, state; std::getline(table, line);) {
    std::istringstream(line) >> slot >> local >> remote >> state;
    constexpr std::string_view kListening = "0A";
    if (state == kListening && local.ends_with(wanted)) addresses.push_back(local.substr(0, 8));
  }
  return addresses;
}

TEST(Links, TheDeskListensOnLoopbackUnlessItsSettingsNameAnAddress) {
  const fs::path tcp = "/proc/net/tcp";
  ASSERT_TRUE(fs::exists(tcp));
  {
    test::SampleDesk desk;
    std::vector<std::string> addresses;
    // The listener opens at the desk's first connect.
    EXPECT_TRUE(test::Wait_Until([&] {
      addresses = Listening_Addresses(desk.Port());
      return !addresses.empty();
    }));
    EXPECT_THAT(addresses, testing::ElementsAre("0100007F"));
  }
  {
    // Started by hand, without the settings that the launcher gives, and with no screen to show.
    test::Installation installation;
    fs::copy(test::System_Directory() / "mesa", installation / "mesa");
    const std::string port = std::to_string(test::Free_Port());
    const auto alone =
        installation.Start("mesa", {.arguments = {"QZLPORT=" + port}, .windows = true});
    std::vector<std::string> addresses;
    EXPECT_TRUE(test::Wait_Until([&] {
      addresses = Listening_Addresses(port);
      return !addresses.empty();
    })) << alone->Log();
    EXPECT_THAT(addresses, testing::ElementsAre("0100007F"));
  }
  test::SampleDesk everywhere({"QZLADDR=0.0.0.0"});
  std::vector<std::string> addresses;
  EXPECT_TRUE(test::Wait_Until([&] {
    addresses = Listening_Addresses(everywhere.Port());
    return !addresses.empty();
  }));
  EXPECT_THAT(addresses, testing::ElementsAre("00000000"));
}

}  // namespace
}  // namespace kiv
