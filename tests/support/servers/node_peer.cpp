/*
 * Builds and takes apart the packets that a test exchanges as a network node. Bytes and Parse
 * mirror each other field by field, and Wire_Frame puts a magic word and a length before the
 * result. ReceivePacket reads such frames from the connection until one is worth returning.
 */
#include "support/servers/node_peer.h"

#include <fmt/format.h>
#include <sys/socket.h>

#include <stdexcept>

#include "platform/bytes.h"

namespace kiv::test {

std::string WirePacket::Bytes() const {
  ByteWriter packet;
  // The 16 is four words, the four-byte source and two length words: a body of 3 bytes without
  // extension gives 19.
  packet.U16(1).U16(16 + extension.size() + body.size()).U16(100).U16(priority);
  packet.PaddedText(source, 4).U16(extension.size()).Bytes(extension).U16(body.size()).Bytes(body);
  return packet.Take();
}

std::string WirePacket::Frame() const { return Wire_Frame("QXCP", Bytes()); }

WirePacket WirePacket::Parse(std::string_view bytes) {
  ByteReader reader(bytes);
  WirePacket packet;
  // If the first word is not 1, the length stays unread and later fields shift, but the check
  // below then throws.
  const bool headerFits = reader.U16() == 1 && reader.U16() == bytes.size();
  reader.Skip(2);
  packet.priority = reader.U16();
  packet.source = reader.Bytes(4);
  packet.extension = reader.Bytes(reader.U16());
  packet.body = reader.Bytes(reader.U16());
  if (!headerFits || !reader.Ok() || !reader.AtEnd()) throw std::runtime_error("malformed packet");
  return packet;
}

std::string Wire_Frame(std::string_view magic, std::string_view body) {
  return ByteWriter().Bytes(magic).U16(body.size()).Bytes(body).Take();
}

std::string Message_Part(int number, std::string_view data) {
  // Number 7 with "ab" gives "007ab]" and then 5: the bracket is not counted.
  return ByteWriter().Bytes(fmt::format("{:03}{}]", number, data)).U16(3 + data.size()).Take();
}

std::optional<WirePacket> NodePeer::ReceivePacket(
    std::chrono::steady_clock::time_point until) const {
  for (;;) {
    const std::string header = Receive(6);
    if (header.size() < 6) return std::nullopt;
    if (!header.starts_with("QXCP")) throw std::runtime_error("not a plain frame: " + header);
    const std::string bytes = Receive(Load<uint16_t>(&header[4]));
    if (bytes.empty()) {
      send(Handle(), header.data(), header.size(), MSG_NOSIGNAL);  // it may have closed by now
      // The time is checked just after a keep-alive, so a packet that arrives late is still
      // returned.
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      continue;
    }
    WirePacket packet = WirePacket::Parse(bytes);
    if (!packet.body.starts_with("869")) return packet;
  }
}

}  // namespace kiv::test
