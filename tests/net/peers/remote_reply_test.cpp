// A server passes remote-file replies on only from who serves the file to who asked for it.
#include "net/peers/peers_fixture.h"
#include "platform/bytes.h"

namespace kiv::builder {
namespace {

using namespace std::string_literals;
using test::Message_Part;
using testing::HasSubstr;

// A remote-file message, as a program that serves the file would send it to the node that asked.
std::string Remote_Reply(uint16_t code, std::string_view user) {
  ByteWriter body;
  body.Bytes("887").Bytes("0001").Zeros(1).Write('S').Zeros(13).Bytes(user).Zeros(57);
  body.U16(code).U16(21).U16(1).U16(1).Zeros(24).U16(0).Zeros(30);
  return body.Take();
}

TEST_F(Peers, ARemoteFileReplyIsPassedOnOnlyToWhoAskedAndFromWhoServes) {
  const auto marker = program.Message(13, {Byte("nada")});
  On_Arrival(program, marker, [&](Code& code) { Send(code, marker, "0002"); });
  StartEchoServer();
  test::NodePeer asked = Join("0002");
  asked.SendBody(Message_Part(13, ""));
  ASSERT_EQ(asked.ReceiveBody(), Message_Part(13, "\0"s));

  test::NodePeer pusher = Join("0001");
  for (const uint16_t code : {19, 17, 25, 26}) pusher.SendBody(Remote_Reply(code, "0002"));
  pusher.SendBody(Message_Part(13, ""));
  EXPECT_EQ(asked.ReceiveBody(), Message_Part(13, "\0"s)) << "nothing else comes first";
  pusher.Close();
  const test::RunResult result = Finish(asked);
  // Each with its line, which names who sent it and to whom.
  for (const int code : {19, 17, 25, 26}) {
    const std::string line = fmt::format(
        "Remote-file message not passed on: its node did not ask through this one \n"
        "\t\t\tsender:  \"0001\"\n\t\t\tusuario:  \"0002\"\n\t\t\tcodigo mensaje:  \"{}\"",
        code);
    EXPECT_THAT(result.log, HasSubstr(line));
  }
}

}  // namespace
}  // namespace kiv::builder
