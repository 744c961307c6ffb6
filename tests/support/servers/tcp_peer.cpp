/*
 * Gives tests blocking TCP connections over loopback, with a time limit on sends, receives and
 * accepts. Connect and Accept both hand their descriptor to the TcpPeer constructor, which sets
 * the limits. Sending and receiving loop over partial transfers and turn errors into exceptions
 * through Require. A connection can end in order with Finish or abruptly with Reset.
 */
#include "support/servers/tcp_peer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <array>
#include <system_error>

#include "support/children.h"

namespace kiv::test {
namespace {

// It reads errno, so it must directly follow the call it judges.
void Require(bool succeeded, const char* what) {
  if (!succeeded) throw std::system_error(errno, std::generic_category(), what);
}

template <typename Value>
void Set_Option(const Descriptor& socket, int level, int option, Value value) {
  setsockopt(socket.Get(), level, option, &value, sizeof value);
}

void Limit_Waits(const Descriptor& socket) {
  for (const int direction : {SO_RCVTIMEO, SO_SNDTIMEO}) {
    Set_Option(socket, SOL_SOCKET, direction, timeval{.tv_sec = kPatience.count()});
  }
}

// Close-on-exec keeps a child process from inheriting the socket, which would hold the connection
// open after the test closes it.
Descriptor New_Socket() { return Descriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

// connect and bind share this signature, so one helper serves both.
bool At_Loopback(int (*call)(int, const sockaddr*, socklen_t), const Descriptor& socket,
                 uint16_t port) {
  const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}};
  return call(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

TcpPeer::TcpPeer(Descriptor socket) : socket_(std::move(socket)) {
  Limit_Waits(socket_);
  // Small writes go out at once instead of waiting for earlier ones to be acknowledged.
  Set_Option(socket_, IPPROTO_TCP, TCP_NODELAY, 1);
}

TcpPeer TcpPeer::Connect(uint16_t port) {
  Descriptor socket;
  Require(Wait_Until([&] {
            // POSIX leaves a socket unspecified after a failed connect, so each try takes a new
            // one.
            socket = New_Socket();
            return At_Loopback(connect, socket, port);
          }),
          "connect");
  return TcpPeer(std::move(socket));
}

void TcpPeer::Send(std::string_view bytes) const {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error here, where SIGPIPE would end the test
    // program.
    const ssize_t sent = send(Handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    Require(sent > 0, "send");
    bytes.remove_prefix(sent);
  }
}

std::string TcpPeer::Receive(size_t count) const {
  std::string bytes;
  std::array<char, 65536> piece;
  while (bytes.size() < count) {
    const ssize_t got =
        recv(Handle(), piece.data(), std::min(piece.size(), count - bytes.size()), 0);
    if (got == 0 || (got < 0 && errno == ECONNRESET)) break;
    Require(got > 0, "recv");
    bytes.append(piece.data(), got);
  }
  return bytes;
}

std::string TcpPeer::ReceiveThrough(std::string_view end) const {
  std::string bytes;
  while (!bytes.ends_with(end)) {
    // Single bytes, so that nothing after the end mark is consumed.
    const std::string next = Receive(1);
    if (next.empty()) break;
    bytes += next;
  }
  return bytes;
}

void TcpPeer::Finish() {
  shutdown(Handle(), SHUT_WR);
  // Closing with unread data would send a reset, so the rest is read first.
  ReceiveAll();
  Close();
}

void TcpPeer::Reset() {
  // A linger time of zero makes close drop unsent data and send a reset instead of a normal end.
  Set_Option(socket_, SOL_SOCKET, SO_LINGER, linger{.l_onoff = 1, .l_linger = 0});
  Close();
}

TcpListener::TcpListener() : port_(Free_Port()), socket_(New_Socket()) {
  // The receive limit also bounds accept, which then fails and makes Accept throw.
  Limit_Waits(socket_);
  Set_Option(socket_, SOL_SOCKET, SO_REUSEADDR, 1);
  Require(At_Loopback(bind, socket_, port_) && listen(socket_.Get(), SOMAXCONN) == 0, "listen");
}

TcpPeer TcpListener::Accept() const {
  Descriptor accepted(accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  Require(accepted.IsOpen(), "accept");
  return TcpPeer(std::move(accepted));
}

}  // namespace kiv::test
