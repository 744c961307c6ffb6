// What a link's first bytes put into the log.
#include "net/peers/peers_fixture.h"

namespace kiv::builder {
namespace {

using test::Message_Part;
using testing::HasSubstr;
using testing::Not;

TEST_F(Peers, TheFirstBytesOfALinkNotYetNamedAreLoggedEscaped) {
  StartEchoServer();
  test::NodePeer stranger = Join("A\t\x05\xFF");
  stranger.SendBody(Message_Part(12, "hola"));
  EXPECT_EQ(stranger.ReceiveBody(), "(closed)");
  stranger.Close();
  test::NodePeer known = Join("0002");
  const test::RunResult result = Finish(known);
  EXPECT_THAT(result.log, HasSubstr(R"(Error TCP 11 (A\x09\x05\xFF, 65:9:5:255))"));
  EXPECT_THAT(result.log, Not(HasSubstr("A\t\x05")));
}

}  // namespace
}  // namespace kiv::builder
