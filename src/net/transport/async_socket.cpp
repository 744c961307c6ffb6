#include "net/transport/async_socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "net/security/proxy_handshake.h"
#include "net/security/tls_session.h"
#include "net/transport/ip_registry.h"
#include "net/transport/link_event.h"
#include "net/transport/number_setting.h"
#include "net/transport/socket_manager.h"
#include "net/transport/tcp.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

std::atomic<uint32_t> latestLocalAddress = 0;

bool Bind_Source_Port(const Descriptor& socket) {
  const std::optional<int> port = Number_Setting("QZ_SRC_PORT");
  if (!port || Bind_Tcp_Port(socket, static_cast<uint16_t>(*port))) return true;
  Log_Error(fmt::format("Error {}, The bind srcport {} on connect could not be done",
                        static_cast<int>(Socket_Error_Event(errno)), *port));
  return false;
}

}  // namespace

uint32_t Socket_Local_Address() { return latestLocalAddress; }

QAsyncSocket::QAsyncSocket(NetConnection connection) : connection_(std::move(connection)) {}
QAsyncSocket::~QAsyncSocket() = default;

bool QAsyncSocket::UsesTls() const {
  return connection_.type.security == LinkSecurity::Tls && !Is_Raw(connection_.type.medium);
}

bool QAsyncSocket::StartConnect() {
  peerAddress_ = connection_.address;
  if (NET_Proxy_In_Use(connection_)) {
    peerAddress_ = Resolve_Host(Skip_Char(connection_.proxy.host, '@'));
    proxy_ = std::make_unique<ProxyHandshake>(
        connection_.proxy,
        fmt::format("{}:{}", Dotted_Address(connection_.address), connection_.port));
  }
  return peerAddress_ != 0 && ConnectHandle();
}

bool QAsyncSocket::ConnectHandle() {
  phase_ = Phase::Failed;
  handle_ = Create_Tcp_Socket();
  if (!handle_.IsOpen() || !Bind_Source_Port(handle_)) return false;
  if (Is_Raw(connection_.type.medium)) Enable_Tcp_Keep_Alive(handle_);

  const uint16_t port = proxy_ ? connection_.proxy.port : connection_.port;
  const int error = Begin_Tcp_Connect(handle_, peerAddress_, port);
  if (error == 0) phase_ = Phase::Connecting;
  awaited_ = POLLOUT;
  // A refusal is reported later, as it is from a host that takes longer to say so.
  return error == 0 || error == ECONNREFUSED;
}

void QAsyncSocket::Adopt(Descriptor accepted) {
  handle_ = std::move(accepted);
  peerAddress_ = Tcp_Peer_Address(handle_);
  latestLocalAddress = Tcp_Local_Address(handle_);
  phase_ = Phase::Open;
  if (UsesTls()) {
    tls_ = TlsSession::StartServer(Handle());
    phase_ = tls_ ? Phase::Tls : Phase::Failed;
  }
}

QAsyncSocket::Progress QAsyncSocket::Poll(short ready) {
  if (phase_ == Phase::Connecting) PollConnect(ready);
  if (phase_ == Phase::Proxy) PollProxy();
  if (phase_ == Phase::Tls) PollTls();
  if (phase_ == Phase::Failed) return Progress::Failed;
  return phase_ == Phase::Open ? Progress::Open : Progress::Waiting;
}

void QAsyncSocket::PollConnect(short ready) {
  if (ready == 0) return;
  if (Pending_Socket_Error(handle_) != 0) {
    phase_ = Phase::Failed;
  } else if (proxy_) {
    phase_ = Phase::Proxy;
  } else {
    BeginSession();
  }
}

void QAsyncSocket::PollProxy() {
  switch (proxy_->Step(Handle())) {
    case ProxyHandshake::Result::AwaitingInput: awaited_ = POLLIN; break;
    case ProxyHandshake::Result::AwaitingRoom: awaited_ = POLLOUT; break;
    case ProxyHandshake::Result::AwaitingUser: awaited_ = 0; break;
    case ProxyHandshake::Result::NeedsNewConnection: ConnectHandle(); break;
    case ProxyHandshake::Result::Failed: phase_ = Phase::Failed; break;
    case ProxyHandshake::Result::TunnelOpen:
      NET_Store_Proxy_Auth(connection_.id, proxy_->Settings());
      proxy_.reset();
      BeginSession();
      break;
  }
}

void QAsyncSocket::BeginSession() {
  latestLocalAddress = Tcp_Local_Address(handle_);
  phase_ = Phase::Open;
  if (!UsesTls()) return;
  tls_ = TlsSession::StartClient(Handle(), connection_.Host());
  phase_ = tls_ ? Phase::Tls : Phase::Failed;
}

void QAsyncSocket::PollTls() {
  switch (tls_->Handshake()) {
    case TlsSession::Progress::AwaitingInput: awaited_ = POLLIN; break;
    case TlsSession::Progress::AwaitingRoom: awaited_ = POLLOUT; break;
    case TlsSession::Progress::Done: phase_ = Phase::Open; break;
    case TlsSession::Progress::Failed: phase_ = Phase::Failed; break;
  }
}

IoResult QAsyncSocket::RecvRaw(std::span<char> buffer) {
  return tls_ ? tls_->Receive(buffer) : Socket_Receive(Handle(), buffer);
}

IoResult QAsyncSocket::SendRaw(std::string_view bytes) {
  return tls_ ? tls_->Send(bytes) : Socket_Send_Bytes(Handle(), bytes);
}

bool QAsyncSocket::HoldsInput() const { return tls_ && tls_->HoldsInput(); }

void QAsyncSocket::Shutdown() {
  if (tls_) tls_->CloseNotify();
  shutdown(Handle(), SHUT_WR);
}

void QAsyncSocket::CloseHandle() {
  tls_.reset();
  proxy_.reset();
  handle_ = {};
}

}  // namespace kiv
