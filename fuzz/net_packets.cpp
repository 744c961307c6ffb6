// A received packet on its way up: its layout, the clock's stamps and a gateway's clients.

#include <cstdint>
#include <cstdlib>

#include "net/nodes/peer_registry.h"
#include "net/transport/time_stamps.h"

namespace {

using namespace kiv;

// Takes a packet through stamping, parsing, registration and routing, and aborts if stamping
// changes its length or routing the size of the answer's body. The input serves first as a whole
// packet, then as text after a message number.
constexpr NodeCode kGateway = Node_Code_From_Text("9001");

void Receive(std::string packet) {
  const size_t size = packet.size();
  Time_Stamp_Packet(packet, {.receivedOnAcceptedLink = size % 2 == 0});
  if (packet.size() != size) std::abort();

  const std::string_view body = Parse_Packet(packet).body;
  Peer_Link_Register(kGateway);
  Peer_Identify(kGateway, body);
  NodeCode destination = kGateway;
  NetPacket answer = NetPacket::InitPlain(body, 0);
  Peer_Route(destination, answer);
  if (Parse_Packet(answer.Bytes()).body.size() != body.size()) std::abort();
  // The peer registry outlives this call, so it is emptied for the next packet.
  Peer_Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), std::min<size_t>(size, 30000));
  Receive(bytes);
  for (const char* number : {"099", "869"}) Receive(Build_Packet(1, kGateway, {}, number + bytes));
  return 0;
}
