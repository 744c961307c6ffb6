// Whether the board gets its prices, as the trader sees it on the desk's status line.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "desk/sample_desk.h"

namespace kiv {
namespace {

constexpr const char* kMain = "Mesa de renta fija";

// A loopback port that another program listens on while this lives.
class HeldPort {
 public:
  explicit HeldPort(uint16_t port) : handle_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int on = 1;
    setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port)};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(handle_, 8), 0);
  }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  ~HeldPort() { close(handle_); }

 private:
  int handle_;
};

// The line below the board, left of the middle: rows and columns in pixels from the window's
// corner, which stays where it is whatever the window's size.
test::XDesktop::Picture Status_Line(const test::XDesktop::Picture& window) {
  constexpr int kTop = 278, kHeight = 20, kWidth = 350;
  test::XDesktop::Picture line{.width = kWidth, .height = kHeight};
  if (window.width < kWidth || window.height < kTop + kHeight) return line;
  for (int y = kTop; y < kTop + kHeight; ++y) {
    const auto row = window.pixels.begin() + y * window.width;
    line.pixels.insert(line.pixels.end(), row, row + kWidth);
  }
  return line;
}
test::XDesktop::Picture Status_Line(const test::SampleDesk& desk) {
  return Status_Line(desk.Desktop().Capture(desk.Desktop().AwaitWindow(kMain)));
}

// What a desk that gets its prices says, market open and stopped. The pointer stays away.
std::pair<test::XDesktop::Picture, test::XDesktop::Picture> Receiving_Lines() {
  test::SampleDesk desk;
  desk.Desktop().Run("xdotool", {"mousemove", "0", "0"});
  const test::XDesktop::Picture open = Status_Line(desk);
  desk.TypeInto(kMain, {"key", "F5"});
  test::XDesktop::Picture stopped;
  EXPECT_TRUE(test::Wait_Until([&] { return (stopped = Status_Line(desk)) != open; }));
  test::Keep_Picture(open, "status-open");
  test::Keep_Picture(stopped, "status-stopped");
  return {open, stopped};
}

// With the port held by another program the feed would talk to that program: the desk says that
// it gets no prices, and `make run` says how to give it another port.
TEST(Prices, ADeskWhosePortIsTakenSaysThatItGetsNoPricesAndMakeRunHowToMoveIt) {
  const auto [open, stopped] = Receiving_Lines();
  const uint16_t port = test::Free_Port();
  const HeldPort held(port);
  test::SampleDesk desk({}, port);
  desk.Desktop().Run("xdotool", {"mousemove", "0", "0"});
  test::XDesktop::Picture line;
  EXPECT_TRUE(test::Wait_Until([&] {
    line = Status_Line(desk);
    return line != open && line != stopped;
  }));
  test::Keep_Picture(desk.Desktop().Capture(desk.Desktop().AwaitWindow(kMain)), "desk-port-taken");
  desk.TypeInto(kMain, {"key", "alt+m", "s"});
  desk.TypeInto("Terminar la mesa", {"key", "alt+t"});
  const test::Outcome outcome = desk.Finish();
  EXPECT_NE(outcome.exitCode, 0);
  EXPECT_THAT(outcome.errors, testing::HasSubstr("PUERTO_MESA"));
}

// Quotes without the desk's key are refused, and the desk says so rather than show its prices as
// if they were live. Here the two were given keys that differ in case, as a launcher that
// lower-cases its command line gives them.
TEST(Prices, ADeskThatRefusesTheQuotesThatReachItSaysSo) {
  const auto [open, stopped] = Receiving_Lines();
  test::Installation installation;
  for (const char* program : {"mesa", "cotizador"}) {
    fs::copy(test::System_Directory() / program, installation / program);
  }
  const test::XDesktop desktop;
  const std::string port = std::to_string(test::Free_Port());
  const auto start = [&](std::vector<std::string> arguments) {
    return test::Child({.program = installation / "kiv",
                        .arguments = std::move(arguments),
                        .directory = installation.Directory(),
                        .environment = {desktop.Setting(), "QT_QPA_PLATFORM",
                                        "DDIR=" + installation.Directory().string()}});
  };
  test::Child desk = start({"mesa", "QZLPORT=" + port, "CLAVE_COTIZADOR=clave"});
  const std::string window = desktop.AwaitWindow(kMain);
  desktop.Run("xdotool", {"mousemove", "0", "0"});
  test::Child feed = start({"cotizador", "DIRECCION_MESA=127.0.0.1:" + port,
                            "CLAVE_COTIZADOR=Clave", "QZLOGFILE=cotizador.log"});
  test::XDesktop::Picture line;
  EXPECT_TRUE(test::Wait_Until([&] {
    line = Status_Line(desktop.Capture(window));
    return line != open && line != stopped;
  }));
  test::Keep_Picture(desktop.Capture(window), "desk-quotes-refused");
}

}  // namespace
}  // namespace kiv
