// What a peer sends reaches the log only escaped, so that it can make no line of its own there nor
// reach the terminal that shows it.
#include "net/peers/peers_fixture.h"
#include "platform/bytes.h"

namespace kiv::builder {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;
using testing::Not;

// A line that would read as the program's own, and a colour for the terminal.
const std::string kForged = "x\n12:00:00 kiv (1) forjada\x1B[31m\x07"s;
const std::string kForgedShown = R"(x\x0A12:00:00 kiv (1) forjada\x1B[31m\x07)";

std::string Log_Text(uint16_t kind, std::string_view text) {
  ByteWriter body;
  body.Bytes("883").Bytes("0001").U16(kind).Bytes(text).Zeros(1);
  return body.Take();
}

TEST_F(Peers, TheTextsThatAPeerSendsToTheLogAreEscaped) {
  test::NodePeer server = StartAsClient();
  for (const uint16_t kind : {0, 7}) server.SendBody(Log_Text(kind, kForged));
  // Its lengths disagree, and it is logged whole as it was dropped.
  std::string dropped = test::WirePacket{kForged + "\n\t\t\tmas", "ME00"}.Bytes();
  Store<uint16_t>(&dropped[2], 60000);
  server.Send(test::Wire_Frame("QXCP", dropped));
  const test::RunResult result = Finish(server);

  EXPECT_THAT(result.log, Not(HasSubstr("\n12:00:00")));
  EXPECT_THAT(result.log, Not(HasSubstr("\x1B")));
  EXPECT_THAT(result.log, Not(HasSubstr("\n\t\t\tmas")));
  EXPECT_THAT(result.log, HasSubstr("0001 " + kForgedShown + ". ()"));
  EXPECT_THAT(result.log, HasSubstr("[" + kForgedShown + "]"));
  EXPECT_THAT(result.log, HasSubstr(kForgedShown + R"(\x0A\x09\x09\x09mas)"));
}

// A program that sends on what a peer sent it traces the message as it traces the peer's.
TEST_F(Peers, WhatAProgramSendsOnOfAPeersIsTracedEscaped) {
  StartEchoServer({.trace = "M"});
  test::NodePeer peer = Join("0001");
  peer.SendBody(test::Message_Part(12, "a\x1B[2Jb"));
  EXPECT_EQ(peer.ReceiveBody(), Echoed("a\x1B[2Jb"));
  const test::RunResult result = Finish(peer);

  EXPECT_THAT(result.log, HasSubstr(R"([MENSAJE = ]  "0001"  "012a\x1B[2Jb\x00)"));
  EXPECT_THAT(result.log, Not(HasSubstr("\x1B")));
}

}  // namespace
}  // namespace kiv::builder
