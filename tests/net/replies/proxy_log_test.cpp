// What a proxy answers reaches the trace only escaped, as what a peer sends does.
#include "net/transport/link_fixture.h"

namespace kiv::test {
namespace {

using testing::HasSubstr;
using testing::Not;

class ProxyLog : public LinkFixture {};

TEST_F(ProxyLog, TheHeadThatAProxyAnswersIsTracedEscaped) {
  Log_Switch(true);
  Start();
  TcpListener proxy;
  Connect(4321, "NOCRYPT", {"127.0.0.1", proxy.Port(), "", "operador", "clave", "MESA"});
  TcpPeer answering = proxy.Accept();
  answering.ReceiveThrough("\r\n\r\n");
  // A scheme that is not supported, whose name makes a line and colours the terminal.
  answering.Send("HTTP/1.1 407 No\r\nProxy-Authenticate: Otro\x1B[31m\n12:00:00 forjada\r\n\r\n");
  answering.Finish();
  EXPECT_EQ(Next(), "event 7");

  const std::string log = Logged();
  EXPECT_THAT(log, HasSubstr(R"(Scheme supported by server: Otro\x1B[31m)"));
  // As much of it as a line holds.
  EXPECT_THAT(log, HasSubstr(R"(Server Response received: HTTP/1.1 407 No\x0D\x0A)"
                             R"(Proxy-Authenticate: Otro\x1B[31m\x0A12:00:00)"));
  EXPECT_THAT(log, Not(HasSubstr("\x1B")));
  EXPECT_THAT(log, Not(HasSubstr("\n12:00:00")));
}

TEST_F(ProxyLog, ADigestChallengeThatCannotBeReadIsTracedEscaped) {
  Log_Switch(true);
  Start();
  TcpListener proxy;
  Connect(4321, "NOCRYPT", {"127.0.0.1", proxy.Port(), "", "operador", "clave", "MESA"});
  {
    TcpPeer answering = proxy.Accept();
    answering.ReceiveThrough("\r\n\r\n");
    // No nonce, so nothing can be answered to it; its realm makes a line and colours the terminal.
    answering.Send(
        "HTTP/1.1 407 No\r\nProxy-Authenticate: Digest realm=\"a\x1B[31m\x0B"
        "12:00:00 forjada\"\r\nConnection: close\r\n\r\n");
    answering.Finish();
  }
  TcpPeer again = proxy.Accept();
  again.ReceiveThrough("\r\n\r\n");
  again.Finish();
  EXPECT_EQ(Next(), "event 7");
  const std::string log = Logged();
  EXPECT_THAT(log,
              HasSubstr(R"(Processing Digest Server Challenge: realm="a\x1B[31m\x0B12:00:00)"));
  EXPECT_THAT(log, Not(HasSubstr("\x1B")));
  EXPECT_THAT(log, Not(HasSubstr("\x0B")));
}

}  // namespace
}  // namespace kiv::test
