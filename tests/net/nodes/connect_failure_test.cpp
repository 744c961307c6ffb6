// A failed connect that the socket layer explains reaches the program with that explanation.
#include "net/nodes/network_fixture.h"
#include "net/transport/ip_registry.h"
#include "net/transport/packet_queue.h"

namespace kiv::test {
namespace {

TEST_F(Network, AFailedConnectCarriesTheTextThatCameWithIt) {
  const ConnectionId id = IPR_Id_Of(kServerCode);
  PacketQueue::Get().PostEvent(id, LinkEvent::ConnectFailed, "sin ruta");
  EXPECT_EQ(Next(), "ME00 event 5sin ruta");
  PacketQueue::Get().PostEvent(id, LinkEvent::ConnectFailed);
  EXPECT_EQ(Next(), "ME00 event 5Error TCP 5 (ME00, 77:69:48:48): \"Can not connect\" ");
}

}  // namespace
}  // namespace kiv::test
