// "BAJAR" and "SUBIR" against nginx and, for what it will not do, a server played by the test.
#include "agent_fixture.h"
#include "net/transfer/http_client.h"
#include "support/servers/squid.h"
#include "support/servers/tcp_peer.h"

namespace kiv::builder {
namespace {

using Http = AgentFixture;
using testing::AllOf;

constexpr std::string_view kDate = "Last-Modified: Tue, 14 Nov 2023 22:13:20 GMT\r\n";

// Takes one request, and answers with these bytes after the status.
std::string Answer(const test::TcpListener& server, std::string_view status,
                   std::string_view rest = "Content-Length: 0\r\n\r\n",
                   std::string_view requestEnd = "\r\n\r\n") {
  test::TcpPeer client = server.Accept();
  const std::string request = client.ReceiveThrough(requestEnd);
  client.Send(fmt::format("HTTP/1.1 {} X\r\nConnection: close\r\n{}", status, rest));
  return request;
}

TEST_F(Http, DownloadsGoWhereTheyAreToldAndAnErrorPageReplacesNothing) {
  const test::Nginx server;
  Publish(server / "mta/docs/año 1.txt", "uno");
  Publish_Packed(server / "mta/docs/dos.txt", "dos");
  Publish(server / "mta/docs/vacio", "");
  Write_File(installation / "falta.txt", "bueno");
  const auto requests = [](Code& code) {
    Download(code, "año 1.txt", "docs", {.target = "nueva\\carpeta\\"});
    Download(code, "dos.txt.gz", "docs", {.decompress = 1});
    Download(code, "dos.txt.gz", "docs", {.target = "otro.dat", .decompress = 1});
    Download(code, "falta.txt", "docs");
    Download(code, "vacio", "docs");
    Download(code, "año 1.txt", "docs", {.target = "plano", .decompress = 1});
  };
  EXPECT_THAT(Events(To(server.Port()), 6, requests),
              ElementsAre("61", "61", "61", "112", "102", "107"));
  EXPECT_EQ(Read_File(installation / "nueva/carpeta/año 1.txt"), "uno");
  EXPECT_EQ(Read_File(installation / "dos.txt"), "dos");
  EXPECT_EQ(Modification_Time(installation / "dos.txt"), kPublished);
  EXPECT_EQ(Read_File(installation / "otro.dat"), "dos");
  EXPECT_EQ(Read_File(installation / "falta.txt"), "bueno");
  EXPECT_EQ(Read_File(installation / "plano"), "uno");
}

TEST_F(Http, APartOfTheSameVersionIsCompletedAndAnyOtherReplaced) {
  const test::Nginx server;
  const std::string content = Noise(300'000);
  for (const char* name : {"a", "b", "c", "d"}) Publish(server / "mta/x" / name, content);
  Publish(installation / "a", content.substr(0, 1000));
  Publish(installation / "b", content.substr(0, 2000), kPublished - 60);
  Publish(installation / "c", "otra cosa", kPublished - 60);
  Publish(installation / "d", std::string(content.size(), 'd'));
  // In a folder that only the user may write, a link of the user's own is followed.
  Publish(server / "mta/x/e", content);
  Publish(installation / "parte", content.substr(0, 3000));
  fs::create_symlink("parte", installation / "e");
  const auto requests = [](Code& code) {
    Download(code, "a", "x");
    Download(code, "b", "x", {.resume = 1});
    Download(code, "c", "x");
    Download(code, "d", "x");
    Download(code, "e", "x");
  };
  EXPECT_THAT(Events(To(server.Port()), 5, requests), ElementsAre("61", "61", "61", "61", "61"));
  for (const char* name : {"a", "b", "c", "parte"})
    EXPECT_TRUE(Read_File(installation / name) == content) << name;
  EXPECT_EQ(Read_File(installation / "d").front(), 'd')
      << "the same time and size pass for the same file";
  EXPECT_TRUE(fs::is_symlink(installation / "e"));
  EXPECT_THAT(server.AccessLog(), HasSubstr("/mta/x/a 206 bytes=1000-"));
  EXPECT_THAT(server.AccessLog(), HasSubstr("/mta/x/b 206 bytes=2000-"));
  EXPECT_THAT(server.AccessLog(), HasSubstr("/mta/x/e 206 bytes=3000-"));
}

TEST_F(Http, ACutDownloadIsResumedAndAServerWithoutRangesStartsItOver) {
  const test::TcpListener server;
  const auto running = Start(To(server.Port()), 2, [](Code& code) {
    Download(code, "f", "x");
    Download(code, "f", "x");
  });
  const std::string head = fmt::format("{}Content-Length: 10\r\n\r\n", kDate);
  Answer(server, "200");
  Answer(server, "200", head + "0123");
  Answer(server, "200", head + "0123456789");
  EXPECT_THAT(Answer(server, "200", head + "0123456789"), HasSubstr("Range: bytes=4-"));
  EXPECT_THAT(Finish(*running), ElementsAre("111", "61"));
  EXPECT_EQ(Read_File(installation / "f"), "0123456789");
}

TEST_F(Http, AnUrgentDownloadPassesThoseThatWait) {
  const test::TcpListener server;
  const auto running = Start(To(server.Port()), 4, [](Code& code) {
    Download(code, "uno", "x", {.priority = 1});
    Download(code, "dos", "x");
    Download(code, "tres", "x");
    Download(code, "urgente", "x", {.priority = 3});
    Upload(code, "falta");  // its failure shows that all the requests have been taken
  });
  Answer(server, "200");
  ASSERT_TRUE(running->WaitForPrinted("109"));
  const std::string firstTwo = Answer(server, "404") + Answer(server, "404");
  EXPECT_THAT(firstTwo, HasSubstr("/urgente"));
  EXPECT_THAT(Answer(server, "404"), HasSubstr("/dos"));
  Finish(*running);
}

TEST_F(Http, WaitingForAnUnavailableServerHoldsUpNeitherUploadsNorTheEnd) {
  const test::TcpListener server;
  Write_File(installation / "a", "informe");
  const auto running = Start(To(server.Port()), 1, [](Code& code) {
    Download(code, "f", "x");
    Upload(code, "a", {.compress = 0});
  });
  Answer(server, "200");
  std::optional<test::TcpPeer> upload;
  for (int request = 0; request < 2; ++request) {
    test::TcpPeer client = server.Accept();
    if (client.ReceiveThrough("\r\n\r\n").starts_with("PUT")) {
      upload = std::move(client);
    } else {
      client.Send("HTTP/1.1 503 X\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      client.ReceiveAll();
    }
  }
  upload->ReceiveThrough("informe");
  upload->Send("HTTP/1.1 201 X\r\nContent-Length: 0\r\n\r\n");
  EXPECT_THAT(Finish(*running), ElementsAre("60"));
}

TEST_F(Http, AFileWhoseLengthIsNotToldIsNotStoredAndTheLogSaysWhy) {
  const test::TcpListener server;
  const auto running = Start(To(server.Port()), 1, [](Code& code) { Download(code, "f", "x"); });
  Answer(server, "200");
  Answer(server, "200", fmt::format("{}\r\nsin largo", kDate));
  EXPECT_THAT(Finish(*running), ElementsAre("112"));
  EXPECT_THAT(last.log, HasSubstr("querying file content length of"));
  EXPECT_FALSE(fs::exists(installation / "f"));
}

TEST_F(Http, UploadsArePutPackedUnlessToldOtherwise) {
  const test::Nginx server({}, "location /mta/cerrado { return 403 ''; }");
  const std::string content = Noise(200'000);
  Write_File(installation / "datos/a.txt", "informe");
  Write_File(installation / "b.bin", content);
  const auto requests = [](Code& code) {
    Upload(code, "datos\\a.txt");
    Upload(code, "b.bin", {.target = "~/x", .name = "c.bin", .compress = 0});
    Upload(code, "b.bin", {.target = "cerrado", .compress = 0});
    Upload(code, "falta");
  };
  Connection connection = To(server.Port());
  connection.link = "ana";
  EXPECT_THAT(Events(connection, 4, requests), ElementsAre("60", "60", "108", "109"));
  EXPECT_FALSE(fs::exists(installation / "datos/a.txt"));
  EXPECT_EQ(Read_File(server / "mta/archivos_bajados/a.txt.gz"),
            Read_File(installation / "datos/a.txt.gz"));
  EXPECT_TRUE(Read_File(server / "mta/bond/ana/x/c.bin") == content);
}

TEST_F(Http, APostedUploadIsAFormThatMustBeAnsweredWithCreated) {
  const test::TcpListener server;
  Write_File(installation / "a.txt", "informe");
  options.environment = {"QZUSEPOST=1"};
  const auto running = Start(To(server.Port()), 2, [](Code& code) {
    Upload(code, "a.txt", {.target = "hoy", .compress = 0});
    Upload(code, "a.txt", {.compress = 0});
  });
  const std::string end = "\r\n--_boundary_--\r\n";
  Answer(server, "200");
  const std::string request =
      Answer(server, "200", "\r\n" + std::string(600, ' ') + "created", end);
  Answer(server, "200", "\r\nsin espacio", end);
  EXPECT_THAT(Finish(*running), ElementsAre("60", "108"));
  EXPECT_THAT(request, testing::StartsWith("POST /mta/upload HTTP/1.1\r\n"));
  EXPECT_THAT(request, HasSubstr("\r\n\r\n\r\n--_boundary_\r\nContent-Disposition: form-data; "
                                 "name=\"dir\"\r\n\r\n/hoy/\r\n--_boundary_"));
  EXPECT_THAT(request, testing::EndsWith("name=\"upload\"; filename=\"a.txt\"\r\nContent-Type: "
                                         "application/octet-stream\r\n\r\ninforme" +
                                         end));
}

TEST_F(Http, OnlyAServerThatTheAuthorityVouchesForIsUsed) {
  test::CertificateAuthority authority;
  test::CertificateAuthority stranger("Stranger");
  options.environment = {"QZ_CA_CR_NAME=" + authority.Certificate().native()};
  const auto download = [&](const test::IssuedCertificate& certificate) {
    const test::Nginx server(certificate);
    Publish(server / "mta/x/f", "nuevo");
    return Events(To(server.Port(), "HTTPS"), 1, [](Code& code) { Download(code, "f", "x"); });
  };
  EXPECT_THAT(download(stranger.Issue("web")), ElementsAre("7"));
  EXPECT_THAT(download(authority.Issue("old", "IP:127.0.0.1", -1)), ElementsAre("7"));
  EXPECT_FALSE(fs::exists(installation / "f"));
  EXPECT_THAT(download(authority.Issue("web")), ElementsAre("61"));
  options.environment.clear();
  EXPECT_THAT(download(authority.Issue("web")), ElementsAre("7"));
}

TEST_F(Http, TheProxyAndTheServerEachGetTheirOwnLogin) {
  const test::Squid proxy(test::Squid::Login::Digest);
  Write_File("users", fmt::format("ana:{{PLAIN}}{}\n", Http_Password("ana")));
  const test::Nginx server(
      {}, fmt::format("auth_basic mesa; auth_basic_user_file {};", fs::absolute("users").native()));
  Write_File(installation / "a", "informe");
  Connection connection = To(server.Port());
  connection.via = "PX";
  connection.link = "ana";
  connection.proxy = {.address = fmt::format("127.0.0.1:{}", proxy.Port()),
                      .user = test::Squid::kUser,
                      .password = test::Squid::kPassword};
  options.trace = "RN";
  EXPECT_THAT(Events(connection, 1, [](Code& code) { Upload(code, "a", {.compress = 0}); }),
              ElementsAre("60"))
      << last.log;
  EXPECT_EQ(Read_File(server / "mta/archivos_bajados/a"), "informe");
  EXPECT_THAT(server.AccessLog(), Not(HasSubstr(test::Squid::kUser)));
  EXPECT_THAT(last.log, Not(HasSubstr(test::Squid::kPassword)));
  EXPECT_THAT(last.log, Not(HasSubstr(Http_Password("ana"))));
}

// A peer may answer the head of an upload with its challenge at once, and close without reading
// the body. Where a login is to be given, the body waits for the peer's go-ahead, so that it is
// neither cut off nor sent in vain, and goes again with the login.
TEST_F(Http, AnUploadOutlastsAChallengeThatClosesTheConnectionUnread) {
  const struct {
    std::string_view status;
    std::string_view challenge;
    std::string_view credentials;
    bool throughProxy;
  } cases[] = {
      {"401", "WWW-Authenticate", "\r\nAuthorization: Basic ", false},
      {"407", "Proxy-Authenticate", "\r\nProxy-Authorization: Basic ", true},
  };
  // More than the connection holds in flight, so that it cannot all be sent before the close.
  const std::string content = Noise(48 << 20);
  Write_File(installation / "grande.bin", content);
  for (const auto& [status, challenge, credentials, throughProxy] : cases) {
    SCOPED_TRACE(status);
    const test::TcpListener peer;
    // Only the login that the peer asks for, so that each on its own is seen to hold the body.
    Connection connection = To(throughProxy ? test::Free_Port() : peer.Port());
    if (throughProxy) {
      connection.via = "PX";
      connection.proxy = {.address = fmt::format("127.0.0.1:{}", peer.Port()),
                          .user = test::Squid::kUser,
                          .password = test::Squid::kPassword};
    } else {
      connection.link = "ana";
    }
    const auto running =
        Start(connection, 1, [](Code& code) { Upload(code, "grande.bin", {.compress = 0}); });
    const std::string asks =
        fmt::format("{}: Basic realm=\"mesa\"\r\nContent-Length: 0\r\n\r\n", challenge);
    Answer(peer, status, asks);
    Answer(peer, "200");

    test::TcpPeer first = peer.Accept();
    EXPECT_THAT(first.ReceiveThrough("\r\n\r\n"), HasSubstr("PUT "));
    first.Send(fmt::format("HTTP/1.1 {} X\r\nConnection: close\r\n{}", status, asks));
    first.Reset();

    test::TcpPeer upload = peer.Accept();
    const std::string head = upload.ReceiveThrough("\r\n\r\n");
    EXPECT_THAT(head, AllOf(HasSubstr("PUT "), HasSubstr(std::string(credentials))));
    if (head.find("Expect: 100-continue") != std::string::npos)
      upload.Send("HTTP/1.1 100 Continue\r\n\r\n");
    EXPECT_TRUE(upload.Receive(content.size()) == content);
    upload.Send("HTTP/1.1 201 X\r\nContent-Length: 0\r\n\r\n");
    EXPECT_THAT(Finish(*running), ElementsAre("60")) << last.log;
  }
}

TEST_F(Http, AConnectionFailsEndsAndThenHasNoAgent) {
  EXPECT_THAT(Events(To(test::Free_Port()), 1, [](Code&) {}), ElementsAre("7"));
  const test::Nginx server;
  const auto requests = [](Code& code) {
    Disconnect(code, "WEB1");
    Download(code, "f", "x", {}, [&] { code.Print("sin agente"); });
  };
  EXPECT_THAT(Events(To(server.Port()), 1, requests), ElementsAre("sin agente", "8"));
}

}  // namespace
}  // namespace kiv::builder
