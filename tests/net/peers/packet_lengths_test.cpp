// A packet whose lengths do not agree with each other and with its frame.
#include "net/peers/peers_fixture.h"
#include "platform/bytes.h"

namespace kiv::builder {
namespace {

using test::Message_Part;
using testing::ElementsAre;
using testing::HasSubstr;

TEST_F(Peers, APacketWhoseLengthsDisagreeIsDroppedWithItsLineAndTheLinkStays) {
  On_Arrival(program, echo, [&](Code& code) { code.Print(echo["texto"]); });
  test::NodePeer server = StartAsClient();
  std::string claimsMore = test::WirePacket{Message_Part(12, "total"), "ME00"}.Bytes();
  Store<uint16_t>(&claimsMore[2], 60000);
  std::string bodyTooLong = test::WirePacket{Message_Part(12, "cuerpo"), "ME00"}.Bytes();
  Store<uint16_t>(&bodyTooLong[14], bodyTooLong.size());
  server.Send(test::Wire_Frame("QXCP", claimsMore) + test::Wire_Frame("QXCP", bodyTooLong));
  server.SendBody(Message_Part(12, "bien"));
  const test::RunResult result = Finish(server);
  EXPECT_THAT(result.printed, ElementsAre("bien"));
  EXPECT_THAT(result.log, HasSubstr("total length in received message does not match"));
  EXPECT_THAT(result.log, HasSubstr("Internal length in message is too long"));
}

}  // namespace
}  // namespace kiv::builder
