// What an HTTP server answers reaches the trace only escaped, as what a peer sends does.
#include "net/transfer/agent_fixture.h"
#include "support/servers/tcp_peer.h"

namespace kiv::builder {
namespace {

using HttpLog = AgentFixture;
using testing::HasSubstr;
using testing::Not;

TEST_F(HttpLog, TheAnswerToAnUploadIsTracedEscaped) {
  const test::TcpListener server;
  Write_File(installation / "a.txt", "informe");
  options.environment = {"QZUSEPOST=1"};
  const auto running =
      Start(To(server.Port()), 1, [](Code& code) { Upload(code, "a.txt", {.compress = 0}); });
  {
    // The agent's first look at the server.
    test::TcpPeer client = server.Accept();
    client.ReceiveThrough("\r\n\r\n");
    client.Send("HTTP/1.1 200 X\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  }
  {
    test::TcpPeer client = server.Accept();
    client.ReceiveThrough("\r\n--_boundary_--\r\n");
    // Not "created", so the upload is refused; and a line of its own, with a terminal control.
    client.Send("HTTP/1.1 200 X\r\nConnection: close\r\n\r\nno\x1B[2J\n12:00:00 forjada");
  }
  EXPECT_THAT(Finish(*running), testing::ElementsAre("108"));
  EXPECT_THAT(last.log, HasSubstr(R"(MTA: no\x1B[2J\x0A12:00:00 forjada)"));
  EXPECT_THAT(last.log, Not(HasSubstr("\x1B")));
  EXPECT_THAT(last.log, Not(HasSubstr("\n12:00:00")));
}

// A listed name reaches the trace only escaped: each line that names it, from the comparison with
// what is installed to the download that is asked for it, would otherwise carry the server's
// terminal controls, and what a terminal takes for a line end, into the log.
TEST_F(HttpLog, TheNamesOfAnUpdateListAreTracedEscaped) {
  const test::Nginx server;
  const fs::path remote = server / "mta/v1/mesa";
  Write_File(base / "objetos/cur.ver", "v1\r\n");
  const std::string forged =
      "\x1B[2J\x1B"
      "E\x0B"
      "12:00:00 forjada";
  const std::string list = "$DIRECTO\r\n" + List_Entry(R"(objetos\a)" + forged, "nuevo");
  Publish_Packed(remote / "objetos/mesa.aa", list);
  Publish(remote / "objetos/mesa.aa", list);
  const auto events =
      Events(To(server.Port()), 2, [](Code& code) { Check_Directory(code, "mesa"); });
  EXPECT_THAT(events, testing::Contains("53"));
  EXPECT_THAT(last.log, HasSubstr(R"(a\x1B[2J\x1BE\x0B12:00:00 forjada)"));
  EXPECT_THAT(last.log, Not(HasSubstr("\x1B")));
  EXPECT_THAT(last.log, Not(HasSubstr("\x0B")));
}

}  // namespace
}  // namespace kiv::builder
