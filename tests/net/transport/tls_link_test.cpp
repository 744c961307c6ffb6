/*
 * Links of the empty type run over TLS, against an openssl s_server or between two ends in this
 * process. Serve starts a server with an issued certificate, and Attempt connects to it and tells
 * how that ended. Environment variables choose the authority and the client's certificate.
 */
#include "net/security/envelope.h"
#include "net/transport/link_fixture.h"
#include "support/servers/certificate_authority.h"

namespace kiv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class TlsLink : public LinkFixture {
 protected:
  // Demands a certificate of the client when given an authority.
  uint16_t Serve(const IssuedCertificate& issued, const fs::path& clientAuthority = {}) {
    const uint16_t port = Free_Port();
    std::vector<std::string> arguments = {
        "s_server", "-quiet",           "-rev", "-accept", fmt::format("127.0.0.1:{}", port),
        "-cert",    issued.certificate, "-key", issued.key};
    if (!clientAuthority.empty()) {
      // Under TLS 1.3 a client can finish its handshake before the server has judged its
      // certificate; with 1.2 a refusal falls within the handshake.
      arguments.insert(arguments.end(), {"-tls1_2", "-Verify", "1", "-verify_return_error",
                                         "-CAfile", clientAuthority});
    }
    // Ends the server of an earlier call first, so only one runs at a time. The wait is needed
    // because the process starts before its port is open.
    server_.emplace(Command{"openssl", arguments});
    EXPECT_TRUE(Wait_Until([&] { return Is_Listening(port); }));
    return port;
  }

  std::string Attempt(uint16_t port) {
    const ConnectionId id = Connect(port, "");
    const std::string outcome = Next();
    // Takes the rest of this link's entries, so that the next attempt does not read them as its
    // own. A failed connect has no link left to close.
    if (Socket_Close_Node(id)) {
      while (Next() != "closed") {
      }
    }
    return outcome;
  }

  CertificateAuthority authority;

 private:
  std::optional<Child> server_;
};

TEST_F(TlsLink, TheServersChainMustEndInTheNamedAuthority) {
  Set("QZ_CA_CR_NAME", authority.Certificate());
  Start();
  // The certificate names another host and is still accepted: with a named authority only the
  // chain and the dates count.
  EXPECT_EQ(Attempt(Serve(authority.Issue("servidor", "DNS:otro"))), "connected");
  CertificateAuthority other("Otra");
  EXPECT_EQ(Attempt(Serve(other.Issue("impostor"))), "event 7");
  EXPECT_THAT(Logged(), HasSubstr("authenticating server credentials!"));
  EXPECT_EQ(Attempt(Serve(authority.Issue("caducado", "DNS:localhost", -1))), "event 7");
  EXPECT_THAT(Logged(), HasSubstr("Error 0x800b0101 (CERT_E_EXPIRED)"));
}

TEST_F(TlsLink, WithoutANamedAuthorityTheSystemsStoreAndTheHostNameDecide) {
  // OpenSSL reads this file in place of the system's store, which makes the test's authority a
  // trusted one.
  Set("SSL_CERT_FILE", authority.Certificate());
  Start();
  EXPECT_EQ(Attempt(Serve(authority.Issue("servidor"))), "connected");
  EXPECT_EQ(Attempt(Serve(authority.Issue("ajeno", "DNS:otro"))), "event 7");
  EXPECT_THAT(Logged(), HasSubstr("CERT_E_CN_NO_MATCH"));
}

TEST_F(TlsLink, TheClientPresentsTheCertificateOfThatName) {
  const IssuedCertificate own = authority.Issue("mesa");
  // QZ_CR_NAME picks this file by its name without the extension; it holds both the key and the
  // certificate.
  Write_File(Config_Directory() / "kiv/certificates/mesa.pem",
             Read_File(own.key) + Read_File(own.certificate));
  Set("QZ_CA_CR_NAME", authority.Certificate());
  Start();
  const uint16_t port = Serve(authority.Issue("servidor"), authority.Certificate());

  // Set after Start, since the name is looked up at each connect. Without such a certificate the
  // call itself fails, and the event is queued as well.
  Set("QZ_CR_NAME", "nadie");
  EXPECT_EQ(Socket_Connect_Node(Connection(port, "")), ConnectResult::BadCertificates);
  EXPECT_EQ(Next(), "event 7");
  Set("QZ_CR_NAME", "mesa");
  EXPECT_EQ(Attempt(port), "connected");
}

TEST_F(TlsLink, AnAcceptedLinkPresentsTheProgramsCertificate) {
  Set("QZ_CA_CR_NAME", authority.Certificate());
  Set("QZ_PFX_FILE", authority.Issue("servidor").pfx);
  Set("QZ_PFX_PWD", CertificateAuthority::kPfxPassword);
  const uint16_t port = Listen("");
  const ConnectionId client = Connect(port, "");
  // Both ends are in this process and share the queue, so each reports its own connect, and later
  // its own close.
  EXPECT_THAT(Next(2), ElementsAre("connected", "connected"));

  // The longest that a link sends, which takes several reads.
  constexpr size_t kPacketHeaderSize = 16;
  const std::string longBody(
      kLongestFrameBody - kFrameHeaderSize - Seal_Overhead - kPacketHeaderSize - 1, 'z');
  for (const std::string& body : {std::string("corto"), longBody}) {
    ASSERT_EQ(Socket_Send(client, WirePacket{body}.Bytes()), SendResult::Done);
  }
  // Closes right behind the sends; both packets must still arrive.
  Socket_Close_Node(client);
  std::vector<std::string> entries = Next(4);
  // The sender's "closed" may fall anywhere among the packets, so both are taken out before the
  // order is compared.
  EXPECT_EQ(std::erase(entries, "closed"), 2u);
  EXPECT_THAT(entries, ElementsAre("corto", longBody));
}

}  // namespace
}  // namespace kiv::test
