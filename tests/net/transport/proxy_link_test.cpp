/*
 * Connects through HTTP proxies, either a real Squid or the test itself answering on the target
 * listener. ProxyLink is also the login prompt: it counts questions and warnings and answers with
 * whatever typed holds. An attempt ends in the queue as "connected" or as "event 7", and the log
 * tells why. A test sets typed only while no attempt is running.
 */
#include "net/security/proxy_prompt.h"
#include "net/transport/link_fixture.h"
#include "qz/base/crypto/digest.h"
#include "support/servers/squid.h"

namespace kiv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class ProxyLink : public LinkFixture, public ProxyPrompt {
 protected:
  ProxyLink() { Set_Proxy_Prompt(this); }
  // TearDown has stopped the socket manager by now, so no attempt can still call the prompt.
  ~ProxyLink() override { Set_Proxy_Prompt(nullptr); }

  // Answers before it returns; an empty typed is a cancelled dialog.
  void AskLogin(std::string, Answer answer) override {
    ++questions;
    answer(typed);
  }
  void ShowWarning(std::string, std::string) override { ++warnings; }

  static ProxySettings Through(uint16_t port, std::string password, std::string scheme = "") {
    return {"127.0.0.1", port, std::move(scheme), Squid::kUser, std::move(password), "MESA"};
  }

  // The node behind the proxy, or the proxy itself where a test passes this port to Through.
  TcpListener target;
  std::optional<ProxyLogin> typed;
  // Atomic because the prompt may be called from a thread other than the test's.
  std::atomic<int> questions = 0;
  std::atomic<int> warnings = 0;
};

class SquidLink : public ProxyLink, public testing::WithParamInterface<Squid::Login> {};

TEST_P(SquidLink, CarriesPacketsAndKeepsThePasswordOutOfTheLog) {
  const Squid squid(GetParam());
  // Logging must be on, or the checks for a missing password would prove nothing.
  Log_Switch(true);
  Start();
  const ConnectionId id =
      Connect(target.Port(), "NOCRYPT", Through(squid.Port(), Squid::kPassword));
  ASSERT_EQ(Next(), "connected") << Logged();
  NodePeer peer(target.Accept(), "ME00");
  Socket_Send(id, WirePacket{"ida"}.Bytes());
  EXPECT_EQ(peer.ReceiveBody(), "ida");
  peer.SendBody("vuelta");
  EXPECT_EQ(Next(), "vuelta");

  EXPECT_EQ(questions, 0);
  EXPECT_THAT(Logged(), HasSubstr("PROXY_CONN:Authentication Complete"));
  EXPECT_THAT(Logged(), Not(HasSubstr(Squid::kPassword)));
  EXPECT_THAT(Logged(),
              Not(HasSubstr(Base64_Encode(fmt::format("{}:{}", Squid::kUser, Squid::kPassword)))));
}

INSTANTIATE_TEST_SUITE_P(Logins, SquidLink,
                         testing::Values(Squid::Login::None, Squid::Login::Basic,
                                         Squid::Login::Digest, Squid::Login::Ntlm));

TEST_F(ProxyLink, ARejectedLoginIsAskedForOnce) {
  const Squid squid(Squid::Login::Basic);
  Start();
  // typed is still empty, so the one question is cancelled.
  Connect(target.Port(), "NOCRYPT", Through(squid.Port(), "mala", "Basic"));
  EXPECT_EQ(Next(), "event 7") << "cancelled";
  typed = {Squid::kUser, "peor"};
  Connect(target.Port(), "NOCRYPT", Through(squid.Port(), "mala"));
  // The typed password is wrong too, and the attempt ends without a second question.
  EXPECT_EQ(Next(), "event 7") << "rejected again";

  typed = {Squid::kUser, Squid::kPassword};
  Connect(target.Port(), "NOCRYPT", Through(squid.Port(), "mala"));
  ASSERT_EQ(Next(), "connected");
  target.Accept();
  // One question for each of the three attempts.
  EXPECT_EQ(questions, 3);
  // The password that worked replaces the wrong one in the registry.
  EXPECT_EQ(IPR_Find_Code(kServerCode)->proxy.password, Squid::kPassword);
}

TEST_F(ProxyLink, BytesAfterTheAnswerBelongToTheTunnel) {
  Start();
  Connect(4321, "NOCRYPT", Through(target.Port(), ""));
  const TcpPeer proxy = target.Accept();
  // With an empty password the first request carries no login.
  EXPECT_EQ(proxy.ReceiveThrough("\r\n\r\n"),
            "CONNECT 127.0.0.1:4321 HTTP/1.0\r\nUser-Agent: CorvaneKIV\r\nAccept: */*\r\n"
            "Proxy-Connection: Keep-Alive\r\n\r\n");
  // Answer and frame go in one send, so the link may read both at once and must keep what stands
  // behind the blank line.
  proxy.Send("HTTP/1.1 200 OK\r\n\r\n" + WirePacket{"ya"}.Frame());
  EXPECT_THAT(Next(2), ElementsAre("connected", "ya"));
}

TEST_F(ProxyLink, OtherAnswersEndTheAttempt) {
  Log_Switch(true);
  Start();
  // A refusal, another protocol, an answer cut short, a success that closes the connection, and a
  // login scheme that is not supported.
  for (const char* answer : {"HTTP/1.1 403 Forbidden\r\n\r\n", "SSH-2.0\r\n\r\n", "HTTP/1.1 20",
                             "HTTP/1.1 200 OK\r\nProxy-Connection: close\r\n\r\n",
                             "HTTP/1.1 407 No\r\nProxy-Authenticate: Bearer\r\n\r\n"}) {
    Connect(4321, "NOCRYPT", Through(target.Port(), ""));
    TcpPeer proxy = target.Accept();
    proxy.Send(answer);
    proxy.Finish();
    EXPECT_EQ(Next(), "event 7") << answer;
  }
  // Just one of the five answers is shown to the user.
  EXPECT_EQ(warnings, 1);
  const std::string proxy = fmt::format("127.0.0.1:{}", target.Port());
  EXPECT_THAT(Logged(), HasSubstr("PROXY_CONN:Error while receiving proxy response " + proxy));
  EXPECT_THAT(Logged(), HasSubstr("Error receiving response from proxy " + proxy + "."));
}

TEST_F(ProxyLink, APackageThatCannotAnswerTheChallengeEndsTheAttempt) {
  Log_Switch(true);
  Start();
  Connect(4321, "NOCRYPT", Through(target.Port(), "clave"));
  const TcpPeer proxy = target.Accept();
  // Two rounds on one connection: keep-alive holds it open, and the zero length tells the client
  // that the answer has ended. The bare name asks for the first token, and the text after the
  // second cannot be answered.
  for (const char* challenge : {"NTLM", "NTLM bm8gZXMgdW4gcmV0bw=="}) {
    proxy.ReceiveThrough("\r\n\r\n");
    proxy.Send(
        fmt::format("HTTP/1.1 407 No\r\nProxy-Authenticate: {}\r\n"
                    "Connection: keep-alive\r\nContent-Length: 0\r\n\r\n",
                    challenge));
  }
  EXPECT_EQ(Next(), "event 7");
  // A failing package is not a rejected password, so no new one is asked for.
  EXPECT_EQ(questions, 0);
  EXPECT_THAT(Logged(), HasSubstr("Authentication error in SSPI authentication dialog."));
  EXPECT_THAT(Logged(), HasSubstr("Error while adding authorization header. Error: 11"));
}

TEST_F(ProxyLink, AStaleNonceIsAnsweredAgainWithoutAsking) {
  Start();
  Connect(4321, "NOCRYPT", Through(target.Port(), "clave"));
  const TcpPeer proxy = target.Accept();
  // The second answer refuses the nonce, not the password, so the client must compute again with
  // "nuevo" and ask nobody. The comma inside the quoted realm must not split it, and the six bytes
  // of body must be skipped before the next answer is read.
  for (const char* challenge : {"nonce=\"viejo\"", "nonce=\"nuevo\", stale=true"}) {
    proxy.ReceiveThrough("\r\n\r\n");
    proxy.Send(
        fmt::format("HTTP/1.1 407 No\r\nProxy-Authenticate: Digest realm=\"a, b\", {}\r\n"
                    "Connection: keep-alive\r\nContent-Length: 6\r\n\r\ncuerpo",
                    challenge));
  }
  const auto hash = [](const std::string& text) { return Hex_Encode(Md5_Digest(text)); };
  EXPECT_THAT(
      proxy.ReceiveThrough("\r\n\r\n"),
      HasSubstr(hash(hash("operador:a, b:clave") + ":nuevo:" + hash("CONNECT:127.0.0.1:4321"))));
  EXPECT_EQ(questions, 0);
}

}  // namespace
}  // namespace kiv::test
