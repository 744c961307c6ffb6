// TLS on one non-blocking socket, which the session uses but does not own.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/security/socket_io.h"

struct ssl_st;

namespace kiv {

// One thread at a time may use it. Failures are logged.
class TlsSession {
 public:
  enum class Progress { Done, AwaitingInput, AwaitingRoom, Failed };

  // Null when the certificates cannot be loaded. A client checks the server's certificate during
  // the handshake; a server asks for none.
  static std::unique_ptr<TlsSession> StartClient(int socket, const std::string& host);
  static std::unique_ptr<TlsSession> StartServer(int socket);

  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;
  ~TlsSession();

  Progress Handshake();

  IoResult Receive(std::span<char> buffer);
  // After WouldBlock the next call must begin with the same bytes.
  IoResult Send(std::string_view bytes);
  // Deciphered bytes are waiting, whatever the socket says.
  bool HoldsInput() const;

  void CloseNotify();

 private:
  TlsSession(ssl_st* session, int socket);
  IoResult ResultOf(int count, std::string_view failureText);
  void LogFailedHandshake();

  int socket_;
  ssl_st* session_;
  bool broken_ = false;
};

}  // namespace kiv
