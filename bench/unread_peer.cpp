// A peer that sends to a server for a minute and never reads what the server answers: the
// server's peak memory over what it held at the start.
#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>

#include <fstream>

#include "builder/network.h"
#include "support/figure.h"
#include "support/programs/run.h"
#include "support/servers/node_peer.h"

namespace {

using namespace kiv;
using namespace kiv::builder;
using namespace kiv::bench;

constexpr std::chrono::seconds kFlood{60};
constexpr double kLimit = 1.5;

// In bytes.
uint64_t Status_Value(pid_t process, std::string_view name) {
  std::ifstream status(fmt::format("/proc/{}/status", process));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name)) return std::stoull(line.substr(name.size())) << 10;
  }
  Require(false, "the server's status");
  return 0;
}

// False when the server has ended the link.
bool Send_Some(const test::NodePeer& peer, std::string_view frames, size_t& sent) {
  pollfd writable{.fd = peer.Handle(), .events = POLLOUT};
  if (poll(&writable, 1, 100) <= 0) return true;
  if ((writable.revents & (POLLERR | POLLHUP)) != 0) return false;
  const ssize_t count =
      send(peer.Handle(), frames.data() + sent, frames.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (count < 0) return errno == EAGAIN;
  sent = (sent + count) % frames.size();
  return true;
}

}  // namespace

int main() {
  ProgramBuilder server("servidor");
  server.Header().networkFlags = kServerNode;
  const MessageHandle echo = server.Message(12, {Text("texto", 8)});
  On_Arrival(server, echo, [&](Code& code) { Send(code, echo, Sender()); });
  server.Start([&](Code& code) {
    Listen(code, "NOCRYPT");
    Serve(code);
  });
  const uint16_t port = test::Free_Port();
  test::Installation installation;
  const auto running =
      installation.Start(server, {.environment = {fmt::format("QZLPORT={}", port), "no_proxy=*"}});
  const pid_t process = running->Handle().Id();

  std::string frames;
  for (int i = 0; i < 1000; ++i) {
    frames += test::WirePacket{test::Message_Part(12, "inundar!")}.Frame();
  }
  uint64_t start = 0;
  int links = 0;
  for (const auto end = std::chrono::steady_clock::now() + kFlood;
       std::chrono::steady_clock::now() < end;) {
    test::NodePeer peer(test::TcpPeer::Connect(port), "0001");
    peer.SendBody(test::Message_Part(12, "hola"));
    Require(peer.ReceivePacket().has_value(), "the server answers");
    if (start == 0) start = Status_Value(process, "VmRSS:");
    ++links;
    for (size_t sent = 0; std::chrono::steady_clock::now() < end;) {
      if (!Send_Some(peer, frames, sent)) break;
    }
  }
  const uint64_t peak = Status_Value(process, "VmHWM:");
  fmt::print(stderr, "  {} MiB at the start, {} MiB at the peak, over {} links\n", start >> 20,
             peak >> 20, links);
  running->Handle().Signal();
  running->Finish();
  return Report("unread-peer", static_cast<double>(peak) / static_cast<double>(start), kLimit);
}
