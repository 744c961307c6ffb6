// The other end of a TCP connection, played by the test itself. Every wait ends after kPatience;
// failures throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace kiv::test {

class TcpPeer {
 public:
  explicit TcpPeer(Descriptor socket);

  // To a loopback port, as soon as it listens.
  static TcpPeer Connect(uint16_t port);

  void Send(std::string_view bytes) const;

  // Less than was asked for when the connection ends first.
  std::string Receive(size_t count) const;
  std::string ReceiveThrough(std::string_view end) const;
  std::string ReceiveAll() const { return Receive(SIZE_MAX); }

  // Ends the sending direction, and reads to the other side's end.
  void Finish();
  void Close() { socket_.Close(); }
  void Reset();

  int Handle() const { return socket_.Get(); }

 private:
  Descriptor socket_;
};

// On a free loopback port.
class TcpListener {
 public:
  TcpListener();

  uint16_t Port() const { return port_; }
  TcpPeer Accept() const;

 private:
  uint16_t port_;
  Descriptor socket_;
};

}  // namespace kiv::test
