// A node of the network played by the test, in plain frames. It shares no code with the run-time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/servers/tcp_peer.h"

namespace kiv::test {

struct WirePacket {
  std::string body;
  std::string source = "0001";
  uint16_t priority = 60;
  std::string extension;

  std::string Bytes() const;
  std::string Frame() const;
  static WirePacket Parse(std::string_view bytes);
};

std::string Wire_Frame(std::string_view magic, std::string_view body);

// One part of a program's message: its number, the data and the trailer.
std::string Message_Part(int number, std::string_view data);

class NodePeer : public TcpPeer {
 public:
  NodePeer(TcpPeer connection, std::string code)
      : TcpPeer(std::move(connection)), code_(std::move(code)) {}

  void SendBody(std::string body, uint16_t priority = 60) const {
    Send(WirePacket{std::move(body), code_, priority}.Frame());
  }

  // Answers keep-alives and passes over requests for the time. Nothing when the connection ends, or
  // when only keep-alives come once `until` has passed.
  std::optional<WirePacket> ReceivePacket(std::chrono::steady_clock::time_point until =
                                              std::chrono::steady_clock::time_point::max()) const;
  std::string ReceiveBody() const { return ReceivePacket().value_or(WirePacket{"(closed)"}).body; }

 private:
  std::string code_;
};

}  // namespace kiv::test
