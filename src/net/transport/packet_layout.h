// The layout of a packet: header, extension, body. See docs/protocol.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/transport/node_code.h"

namespace kiv {

// Lower values are sent and handled first.
using Priority = uint16_t;
inline constexpr Priority kDefaultPriority = 60;

// The header and the body's length word.
inline constexpr size_t kPacketOverhead = 16;

// A packet's fields, as views into its bytes.
struct PacketView {
  // The first that applies. The total is the length that the header gives the whole packet.
  enum class Flaw { None, ExtensionTooLong, BodyTooLong, TotalDisagrees };

  Priority priority = 0;
  NodeCode source = 0;
  std::string_view extension;
  std::string_view body;  // what is there of one that is too long
  Flaw flaw = Flaw::None;
};

PacketView Parse_Packet(std::string_view bytes);

// The third word of the header tells the socket layer's own packets from a program's.
enum class PacketOrigin : uint16_t { SocketLayer = 1, Program = 100 };

std::string Build_Packet(Priority priority, NodeCode source, std::string_view extension,
                         std::string_view body, PacketOrigin origin = PacketOrigin::Program);

}  // namespace kiv
