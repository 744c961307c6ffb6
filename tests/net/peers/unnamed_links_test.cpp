// Links accepted by a server that never say which node they are.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <thread>
#include <vector>

#include "net/peers/peers_fixture.h"

namespace kiv::builder {
namespace {

using test::Message_Part;
using testing::HasSubstr;

const std::string kKeepAlive = test::Wire_Frame("QXCP", "");

// The program started meanwhile may open no more than `count` descriptors.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t count) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = count;
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

// A connection that a server out of descriptors does not take is left pending after a second,
// where a plain connect would wait minutes for it.
test::TcpPeer Connect_Within_A_Second(uint16_t port) {
  Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}};
  connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  pollfd writable{.fd = socket.Get(), .events = POLLOUT};
  poll(&writable, 1, 1000);
  fcntl(socket.Get(), F_SETFL, fcntl(socket.Get(), F_GETFL) & ~O_NONBLOCK);
  return test::TcpPeer(std::move(socket));
}

// Reads and drops what the server sends; false once it has ended the connection.
bool Drain(const test::TcpPeer& peer) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = recv(peer.Handle(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (count == 0) return false;
    if (count < 0) return errno == EAGAIN;
  }
}

TEST_F(Peers, ALinkThatSendsOnlyKeepAlivesIsDroppedWhenItsTimeToNameItselfHasPassed) {
  StartEchoServer();
  const test::TcpPeer silent = test::TcpPeer::Connect(port);
  const auto start = std::chrono::steady_clock::now();
  bool open = true;
  while (open && std::chrono::steady_clock::now() - start < std::chrono::seconds(50)) {
    silent.Send(kKeepAlive);
    pollfd readable{.fd = silent.Handle(), .events = POLLIN};
    poll(&readable, 1, 2000);
    open = Drain(silent);
  }
  EXPECT_FALSE(open) << "the server kept it for 50 s";

  test::NodePeer named = Join("0002");
  named.SendBody(Message_Part(12, "hola"));
  EXPECT_EQ(named.ReceiveBody(), Echoed("hola"));
  const test::RunResult result = Finish(named);
  EXPECT_THAT(result.log, HasSubstr("A local machine was not identified"));
}

// More links than the server has descriptors, all sending keep-alives and none naming itself,
// leave it room to answer a node that names itself.
TEST_F(Peers, UnnamedLinksLeaveTheServerRoomForOneThatNamesItself) {
  constexpr rlim_t kDescriptors = 128;
  {
    const DescriptorLimit limit(kDescriptors);
    StartEchoServer();
  }
  test::NodePeer first = Join("0001");
  first.SendBody(Message_Part(12, "antes"));
  ASSERT_EQ(first.ReceiveBody(), Echoed("antes"));

  std::vector<test::TcpPeer> unnamed;
  for (rlim_t i = 0; i < kDescriptors + 40; ++i) {
    unnamed.push_back(Connect_Within_A_Second(port));
  }
  std::jthread keepAlives([&](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      for (const test::TcpPeer& peer : unnamed) {
        Drain(peer);
        send(peer.Handle(), kKeepAlive.data(), kKeepAlive.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
      std::this_thread::sleep_for(std::chrono::seconds(2));
    }
  });

  test::NodePeer named(Connect_Within_A_Second(port), "0002");
  named.SendBody(Message_Part(12, "hola"));
  EXPECT_EQ(named.ReceiveBody(), Echoed("hola"));
  first.SendBody(Message_Part(12, "despues"));
  EXPECT_EQ(first.ReceiveBody(), Echoed("despues"));
  keepAlives.request_stop();
  keepAlives.join();
  unnamed.clear();
  first.Close();
  Finish(named);
}

}  // namespace
}  // namespace kiv::builder
