#include "net/nodes/net_packet.h"

#include <atomic>

#include "net/transport/net_message_numbers.h"
#include "platform/bytes.h"

namespace kiv {
namespace {

constexpr std::string_view kTableEventNumber = Message_Tag<message_numbers::kTableEvent>();
constexpr size_t kTagSize = 2;

std::atomic<NodeCode> localCode = 0;

std::string Routing_Extension(std::span<const NodeCode> destinations, std::string_view extra) {
  if (destinations.empty()) return std::string(extra);
  ByteWriter codes;
  for (const NodeCode code : destinations) codes.U32(code);
  return Tagged_List(kDestinationTag, sizeof(NodeCode), codes.View()).append(extra);
}

}  // namespace

NetPacket::NetPacket(PacketClass packetClass, Priority priority, std::string_view extension,
                     std::string_view body)
    : class_(packetClass),
      priority_(priority != 0 ? priority : kDefaultPriority),
      bytes_(std::make_shared<const std::string>(
          Build_Packet(priority_, Local_Node_Code(), extension, body))) {}

NetPacket NetPacket::InitPlain(std::string_view body, Priority priority) {
  return {PacketClass::ToLocals, priority, {}, body};
}

NetPacket NetPacket::InitRouted(std::span<const NodeCode> destinations, std::string_view body,
                                Priority priority, std::string_view extra) {
  return {PacketClass::ToServer, priority, Routing_Extension(destinations, extra), body};
}

NetPacket NetPacket::InitSealed(NodeCode destination, std::string body, const Sealing& sealing,
                                Priority priority, std::string_view extra) {
  SealMessage(destination, body, sealing.envelope, sealing.clearLength);
  return InitRouted({&destination, 1}, body, priority, extra);
}

NetPacket NetPacket::InitTableEvent(PacketClass packetClass, std::string_view event,
                                    Priority priority) {
  return {packetClass, priority, {}, std::string(kTableEventNumber).append(event)};
}

std::string_view NetPacket::Body() const {
  const std::string_view body = Parse_Packet(*bytes_).body;
  return body.starts_with(kTableEventNumber) ? body.substr(kTableEventNumber.size()) : "";
}

NetPacket NetPacket::WithBodyBytes(size_t offset, std::string_view bytes) const {
  const PacketView view = Parse_Packet(*bytes_);
  std::string body(view.body);
  if (offset < body.size()) bytes.copy(&body[offset], body.size() - offset);
  return {class_, priority_, view.extension, body};
}

std::string Tagged_List(std::string_view tag, size_t elementWidth, std::string_view elements) {
  const size_t count = elementWidth == 0 ? 0 : elements.size() / elementWidth;
  return ByteWriter().PaddedText(tag, kTagSize).U16(count).U16(elementWidth).Bytes(elements).Take();
}

NodeCode Local_Node_Code() { return localCode; }

void Set_Local_Node_Code(NodeCode code) { localCode = code; }

}  // namespace kiv
