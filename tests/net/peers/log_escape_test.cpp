// What a link's first bytes put into the log.
#include "net/peers/peers_fixture.h"
#include "platform/bytes.h"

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

// A remote-file request from the server for a file that this program does not serve, for a user
// whose code is a line break, a tab and a control byte.
TEST_F(Peers, TheCodesOfARemoteFileRequestAreTracedEscaped) {
  test::NodePeer server = StartAsClient({}, {.trace = "R"});
  ByteWriter request;
  request.Bytes("887").Bytes("ME00").Zeros(1).Write('S').Zeros(13).Bytes("\n\t\x01X").Zeros(57);
  request.U16(1).U16(21).U16(1).U16(1).Zeros(24).U16(0).Zeros(30);
  server.SendBody(request.Take());
  const test::RunResult result = Finish(server);
  EXPECT_THAT(result.log,
              HasSubstr("Requerimiento de usuario \n\t\t\tusuario:  \"\\x0A\\x09\\x01X\""));
  EXPECT_THAT(result.log, Not(HasSubstr("\t\x01X")));
}

}  // namespace
}  // namespace kiv::builder
