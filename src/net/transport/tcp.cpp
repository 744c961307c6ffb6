/*
 * Wraps the system calls for TCP sockets. An outgoing link is created, begins its connect and
 * later asks for the pending error, while Listen_On_Port goes through creating, binding and
 * listening in one call. Addresses are in network order throughout and ports in the machine's own
 * order. Several failures are told through errno, which must be read before another system call
 * replaces it.
 */
#include "net/transport/tcp.h"

#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "net/transport/link_event.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr int kKeepAliveIdleSeconds = 60;
constexpr int kKeepAliveIntervalSeconds = 3;
constexpr std::chrono::seconds kBindPatience{5};
constexpr std::chrono::milliseconds kBindPause{50};

// The result is not looked at: a refused option leaves the system's setting in force.
void Set_Option(const Descriptor& socket, int level, int option, int value) {
  setsockopt(socket.Get(), level, option, &value, sizeof value);
}

sockaddr_in Socket_Address(uint32_t address, uint16_t port) {
  return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {address}};
}

int Error_Number() { return static_cast<int>(Socket_Error_Event(errno)); }

}  // namespace

Descriptor Create_Tcp_Socket() {
  Descriptor created(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (created.IsOpen()) {
    // Otherwise a small packet could wait until the peer has acknowledged the one before it.
    Set_Option(created, IPPROTO_TCP, TCP_NODELAY, 1);
  } else {
    Log_Error(
        fmt::format("Error. The socket could not be created, (err code = {}).", Error_Number()));
  }
  return created;
}

bool Bind_Tcp_Port(const Descriptor& socket, uint16_t port, uint32_t address) {
  // Must come before bind. It lets the port be taken while old connections on it are still timing
  // out, but not while another socket listens there.
  Set_Option(socket, SOL_SOCKET, SO_REUSEADDR, 1);
  const sockaddr_in local = Socket_Address(address, port);
  return bind(socket.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

int Begin_Tcp_Connect(const Descriptor& socket, uint32_t address, uint16_t port) {
  const sockaddr_in remote = Socket_Address(address, port);
  const int result =
      connect(socket.Get(), reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
  // A non-blocking connect normally ends in EINPROGRESS; how it turned out is learnt later from
  // Pending_Socket_Error.
  return result == 0 || errno == EINPROGRESS ? 0 : errno;
}

// Reading SO_ERROR also clears it, so a second call may give 0. It is 0 during a connect too, and
// so means success only once poll() has reported the socket.
int Pending_Socket_Error(const Descriptor& socket) {
  int error = 0;
  socklen_t size = sizeof error;
  return getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
}

void Enable_Tcp_Keep_Alive(const Descriptor& socket) {
  Set_Option(socket, SOL_SOCKET, SO_KEEPALIVE, 1);
  Set_Option(socket, IPPROTO_TCP, TCP_KEEPIDLE, kKeepAliveIdleSeconds);
  Set_Option(socket, IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveIntervalSeconds);
}

uint32_t Tcp_Peer_Address(const Descriptor& socket) {
  // Zeroed first, so that the result is 0 when the socket has no peer.
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  getpeername(socket.Get(), reinterpret_cast<sockaddr*>(&peer), &size);
  return peer.sin_addr.s_addr;
}

size_t Tcp_Window_Reopening_Read(int socket) {
  // A quarter of the buffer: less than a sixth often left the peer waiting on loopback. And a few
  // of the larger of this side's segments and those that the peer has been seen to send, since room
  // counts only as whole segments are taken out of the buffer.
  constexpr int kShareOfBuffer = 4;
  constexpr int kSegments = 4;
  // These start at zero so that a query that fails simply drops out of the maximum below.
  int buffer = 0;
  int segment = 0;
  tcp_info info{};
  socklen_t size = sizeof buffer;
  getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &buffer, &size);
  size = sizeof segment;
  getsockopt(socket, IPPROTO_TCP, TCP_MAXSEG, &segment, &size);
  size = sizeof info;
  if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) == 0) {
    segment = std::max(segment, static_cast<int>(info.tcpi_rcv_mss));
  }
  // A buffer of 131072 and segments of 1448 give max(32768, 5792) = 32768; with segments of 32768
  // the second term wins with 131072. The 1 keeps the result above zero, which WSocket takes for
  // no burst at all.
  return static_cast<size_t>(std::max({buffer / kShareOfBuffer, kSegments * segment, 1}));
}

uint32_t Tcp_Local_Address(const Descriptor& socket) {
  sockaddr_in own{};
  socklen_t size = sizeof own;
  getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&own), &size);
  return own.sin_addr.s_addr;
}

Descriptor Listen_On_Port(uint16_t port, uint32_t address) {
  Descriptor listener = Create_Tcp_Socket();
  if (!listener.IsOpen()) return listener;
  // The program's previous run may be about to let go of the port.
  const auto giveUp = std::chrono::steady_clock::now() + kBindPatience;
  while (!Bind_Tcp_Port(listener, port, address)) {
    // Only a busy port is worth waiting for; any other error ends the attempt at once. The wait
    // blocks the calling thread, with a try about every 50 ms.
    if (errno != EADDRINUSE || std::chrono::steady_clock::now() > giveUp) return {};
    std::this_thread::sleep_for(kBindPause);
  }
  if (listen(listener.Get(), SOMAXCONN) != 0) return {};
  return listener;
}

}  // namespace kiv
