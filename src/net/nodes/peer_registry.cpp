#include "net/nodes/peer_registry.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>

#include "platform/bytes.h"

namespace kiv {
namespace {

// In a body.
constexpr size_t kClientIdOffset = 3;
constexpr size_t kClientDataOffset = 9;

constexpr size_t kClientNameSize = 16;
constexpr size_t kReturnedDataSize = 30;

struct Client {
  uint32_t id = 0;
  uint16_t subId = 0;
  std::string data;
  NodeCode link = 0;

  std::string_view Name() const { return ByteReader(data).PaddedText(kClientNameSize); }
};

struct PeerRegistry {
  std::mutex mutex;
  std::set<NodeCode> links;
  std::deque<Client> clients;  // newest first
} peers;

Client Client_Named_By(std::string_view body) {
  ByteReader reader(body);
  Client client;
  client.id = reader.Seek(kClientIdOffset).U32();
  client.subId = reader.U16();
  client.data = ByteWriter().PaddedText(reader.Rest(), kReturnedDataSize).Take();
  return client;
}

}  // namespace

void Peer_Link_Register(NodeCode link) {
  std::lock_guard lock(peers.mutex);
  peers.links.insert(link);
}

void Peer_Link_Forget(NodeCode link) {
  std::lock_guard lock(peers.mutex);
  peers.links.erase(link);
}

void Peer_Clear() {
  std::lock_guard lock(peers.mutex);
  peers.links.clear();
  peers.clients.clear();
}

bool Peer_Identify(NodeCode link, std::string_view body) {
  std::lock_guard lock(peers.mutex);
  if (!peers.links.contains(link)) return false;
  const Client named = Client_Named_By(body);
  auto known = std::ranges::find_if(peers.clients, [&](const Client& client) {
    return client.id == named.id && client.Name() == named.Name();
  });
  if (known == peers.clients.end()) known = peers.clients.insert(peers.clients.begin(), named);
  known->link = link;
  if (known->subId == 0) known->subId = named.subId;
  return true;
}

void Peer_Route(NodeCode& destination, NetPacket& packet) {
  const Client named = Client_Named_By(Parse_Packet(packet.Bytes()).body);
  std::lock_guard lock(peers.mutex);
  const auto known = std::ranges::find_if(peers.clients, [&](const Client& client) {
    return client.id == named.id && client.subId == named.subId;
  });
  if (known == peers.clients.end()) return;
  destination = known->link;
  packet = packet.WithBodyBytes(kClientDataOffset, known->data);
}

}  // namespace kiv
