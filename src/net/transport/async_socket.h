// A non-blocking TCP stream that may go through an HTTP proxy and under TLS.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "net/security/socket_io.h"
#include "net/transport/net_connection.h"
#include "platform/file.h"

namespace kiv {

class ProxyHandshake;
class TlsSession;

// Has no lock: its WSocket's covers it.
class QAsyncSocket {
 public:
  enum class Progress { Waiting, Open, Failed };

  explicit QAsyncSocket(NetConnection connection);
  ~QAsyncSocket();

  // Either of these starts the socket. False when the attempt could not even begin.
  bool StartConnect();
  void Adopt(Descriptor accepted);

  // Takes the connect and the handshakes as far as they go now. `ready` is what poll() reported.
  Progress Poll(short ready);
  // What to wait for before the next Poll; 0 while the user is being asked for a password.
  short AwaitedEvents() const { return awaited_; }

  IoResult RecvRaw(std::span<char> buffer);
  IoResult SendRaw(std::string_view bytes);
  // Input that was taken from the system already, so that poll() will not report it.
  bool HoldsInput() const;

  // Ends the sending direction.
  void Shutdown();
  void CloseHandle();

  int Handle() const { return handle_.Get(); }
  bool UsesTls() const;
  uint32_t PeerAddress() const { return peerAddress_; }
  const NetConnection& Connection() const { return connection_; }

 private:
  enum class Phase { Connecting, Proxy, Tls, Open, Failed };

  bool ConnectHandle();
  void PollConnect(short ready);
  void PollProxy();
  void PollTls();
  void BeginSession();

  NetConnection connection_;
  Descriptor handle_;
  Phase phase_ = Phase::Failed;
  short awaited_ = 0;
  uint32_t peerAddress_ = 0;  // of the proxy, when there is one
  std::unique_ptr<ProxyHandshake> proxy_;
  std::unique_ptr<TlsSession> tls_;
};

}  // namespace kiv
