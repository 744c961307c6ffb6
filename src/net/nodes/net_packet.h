// A packet on its way out. It is built once, under this program's node code, and copies share its
// bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/security/envelope.h"
#include "net/transport/packet_layout.h"

namespace kiv {

// Which links a broadcast takes.
enum class PacketClass { ToServer = 0, ToLocals = 1 };

struct Sealing {
  EnvelopeType envelope = EnvelopeType::Keyed;
  size_t clearLength = 0;  // of the body's start
};

// A priority of 0 means the default.
class NetPacket {
 public:
  static NetPacket InitPlain(std::string_view body, Priority priority);
  // `extra` holds further tagged lists.
  static NetPacket InitRouted(std::span<const NodeCode> destinations, std::string_view body,
                              Priority priority, std::string_view extra = {});
  static NetPacket InitSealed(NodeCode destination, std::string body, const Sealing& sealing,
                              Priority priority, std::string_view extra = {});
  // `event` is its bytes from the operation letter on.
  static NetPacket InitTableEvent(PacketClass packetClass, std::string_view event,
                                  Priority priority);

  PacketClass Class() const { return class_; }
  Priority GetPriority() const { return priority_; }
  std::string_view Bytes() const { return *bytes_; }
  // A table event's bytes from the operation letter on.
  std::string_view Body() const;

  // A packet of its own in which bytes of the body are replaced, as far as the body goes.
  NetPacket WithBodyBytes(size_t offset, std::string_view bytes) const;

 private:
  NetPacket(PacketClass packetClass, Priority priority, std::string_view extension,
            std::string_view body);

  PacketClass class_;
  Priority priority_;
  std::shared_ptr<const std::string> bytes_;
};

inline constexpr std::string_view kDestinationTag = "PU";

// One list of a packet's extension. `tag` has two letters.
std::string Tagged_List(std::string_view tag, size_t elementWidth, std::string_view elements);

// The code that "EQUIPO" gave this program; 0 until then. Any thread may call.
NodeCode Local_Node_Code();
void Set_Local_Node_Code(NodeCode code);

}  // namespace kiv
