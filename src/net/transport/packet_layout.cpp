#include "net/transport/packet_layout.h"

#include "platform/bytes.h"

namespace kiv {
namespace {

constexpr uint16_t kPacketFormat = 1;
constexpr size_t kTotalOffset = 2;
constexpr size_t kPriorityOffset = 6;

}  // namespace

PacketView Parse_Packet(std::string_view bytes) {
  ByteReader reader(bytes);
  PacketView packet;
  const size_t total = reader.Seek(kTotalOffset).U16();
  packet.priority = reader.Seek(kPriorityOffset).U16();
  packet.source = reader.U32();
  packet.extension = reader.Bytes(reader.U16());
  const size_t bodyLength = reader.U16();
  packet.body = reader.Rest().substr(0, bodyLength);
  if (!reader.Ok()) {
    packet.flaw = PacketView::Flaw::ExtensionTooLong;
  } else if (packet.body.size() < bodyLength) {
    packet.flaw = PacketView::Flaw::BodyTooLong;
  } else if (total != bytes.size() ||
             kPacketOverhead + packet.extension.size() + bodyLength != total) {
    packet.flaw = PacketView::Flaw::TotalDisagrees;
  }
  return packet;
}

std::string Build_Packet(Priority priority, NodeCode source, std::string_view extension,
                         std::string_view body, PacketOrigin origin) {
  ByteWriter packet;
  packet.U16(kPacketFormat).U16(kPacketOverhead + extension.size() + body.size()).Write(origin);
  packet.U16(priority).U32(source);
  packet.U16(extension.size()).Bytes(extension);
  packet.U16(body.size()).Bytes(body);
  return packet.Take();
}

}  // namespace kiv
