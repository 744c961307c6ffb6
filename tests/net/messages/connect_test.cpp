/*
 * Runs built programs through the real executable and checks how they open, report and lose their
 * links. In some tests the program connects to a listener that the test holds, or to a free port
 * where nothing answers, and the outcome is read from the lines that the notice handler prints and
 * from the log. Others set the program against a second program, or against a Python script that
 * speaks the protocol by itself. The last test needs no link and reads the settings that a program
 * has stored.
 */
#include "net/messages/node_fixture.h"
#include "platform/settings_store.h"
#include "support/locations.h"
#include "support/servers/certificate_authority.h"
#include "support/servers/squid.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class Connecting : public NodeFixture {
 protected:
  // Prints each notice, and finishes at the first that is not a connect.
  void PrintNotices(const Body& whenConnected = {}) {
    On_Arrival(program, notice, [&](Code& code) {
      code.Print(Join(
          {notice["equipo"], " ", notice["evento"], " ", notice["via"], " ", notice["direccion"]}));
      // An empty Body cannot be called, so without one a connect is just printed. A notice of a
      // lost or failed link takes the other branch, which is how these programs come to an end.
      code.If(
          notice["evento"] == kConnectedEvent,
          [&] { whenConnected ? whenConnected(code) : void(); }, [&] { code.Finish(); });
    });
  }
};

TEST_F(Connecting, TheProgramHearsOfItsLinkAndOfMisuse) {
  const Connection server{"$", Address(listener.Port()), "NOCRYPT"};
  const auto printError = [](Code& code) { code.Print(Builtin(Fn::QnetError)); };
  PrintNotices([&](Code& code) {
    // The server is linked already when this runs, so the second connect to it fails with -37.
    // OTRO was not connected at all, and disconnecting it gives -36.
    Connect(code, server, [&] { printError(code); });
    Disconnect(code, "OTRO", [&] { printError(code); });
    code.EmitBranching(Opcode::Disconnect, {U8(0)});
    code.Emit(Opcode::Expire, {60, "$"});
    // Dropping the link lets the peer's ReceiveAll return and brings the notice "ME00 2". That is
    // not a connect, so the handler finishes the program.
    Disconnect(code, "$");
  });
  program.Start([&](Code& code) {
    // Two attempts must give two errors, and neither may spoil the good connect that follows.
    for (int attempt = 0; attempt < 2; ++attempt) {
      Connect(code, {"MALO", "0.0.0.0:8", "NOCRYPT"}, [&] { code.Print("sin direccion"); });
    }
    Connect(code, server);
    Serve(code);
  });
  Launch();
  test::TcpPeer peer = listener.Accept();
  peer.ReceiveAll();
  peer.Close();
  EXPECT_THAT(running->Finish().printed,
              ElementsAre("sin direccion", "sin direccion", "ME00 1 DC 127.0.0.1", "-37", "-36",
                          testing::StartsWith("ME00 2")));
}

TEST_F(Connecting, AFailureIsToldOnceWhenNoWayIsLeft) {
  PrintNotices();
  program.Start([&](Code& code) {
    // Nothing listens on the free port, so the direct way fails and the program goes on to the
    // next medium. The notice comes once, after the last way has failed, and names LEJO as the
    // connect did, since no server gave a name of its own.
    Connect(code, {"LEJO", Address(test::Free_Port()), "NOCRYPT"});
    Serve(code);
  });
  const test::RunResult result = installation.Run(program, {.trace = "N"});
  EXPECT_THAT(result.printed, ElementsAre(testing::StartsWith("LEJO 3")));
  EXPECT_THAT(result.log, HasSubstr("Connection medium changed from 1 [DC] to 2 [IE]"));
}

TEST_F(Connecting, NoTraceShowsTheProxysPassword) {
  const test::Squid squid(test::Squid::Login::Basic);
  PrintNotices([](Code& code) { code.Finish(); });
  program.Start([&](Code& code) {
    // The fixture sets no_proxy to "*", yet a proxy named in the connect itself is still used: the
    // notice says PX where a direct link says DC.
    Connect(code,
            {"$", Address(listener.Port()), "NOCRYPT",
             ProxyOperands{Address(squid.Port()), "", test::Squid::kUser, test::Squid::kPassword}});
    Serve(code);
  });
  Launch({.trace = "IDMNP"});
  test::TcpPeer peer = listener.Accept();
  peer.ReceiveAll();
  peer.Close();
  const test::RunResult result = running->Finish();
  EXPECT_THAT(result.printed, ElementsAre("ME00 1 PX 127.0.0.1"));
  // The masked operand shows that the proxy's login did reach the trace. Without this check, the
  // next one would also pass if nothing had been traced.
  EXPECT_THAT(result.log, HasSubstr("Px_pwd=********"));
  EXPECT_THAT(result.log, Not(HasSubstr(test::Squid::kPassword)));
}

TEST_F(Connecting, TwoProgramsTalkOverEveryKindOfLink) {
  test::CertificateAuthority authority;
  const std::vector<std::string> certificates = {
      "QZ_CA_CR_NAME=" + authority.Certificate().string(),
      "QZ_PFX_FILE=" + authority.Issue("mesa").pfx.string(),
      std::string("QZ_PFX_PWD=") + test::CertificateAuthority::kPfxPassword};

  // Each type gets a new port and two new programs, so nothing carries over from one link to the
  // next. The type must be the same in Listen and in Connect.
  for (const char* type : {"", "NOCRYPT", "IDEA", "COMPRESS"}) {
    const uint16_t serverPort = test::Free_Port();
    ProgramBuilder doubler("doblador");
    doubler.Header().networkFlags = kServerNode;
    const auto question = doubler.Message(1, {Int32("numero")});
    On_Arrival(doubler, question, [&](Code& code) {
      code.Set(question["numero"], question["numero"] * 2);
      Send(code, question, Sender());
    });
    doubler.Start([&](Code& code) {
      Listen(code, type);
      // Printed after Listen, so that the test can wait for it and does not start the asker before
      // there is a listener to connect to.
      code.Print("escucha");
      Serve(code);
    });
    test::RunOptions options{.environment = certificates};
    // This program is started without the fixture's Launch, so it has to be given its listening
    // port here.
    options.environment.push_back(fmt::format("QZLPORT={}", serverPort));
    const auto server = installation.Start(doubler, options);
    ASSERT_TRUE(server->WaitForPrinted("escucha"));

    ProgramBuilder asker("cliente");
    asker.Header().networkFlags = kDirectNode;
    const auto answer = asker.Message(1, {Int32("numero")});
    On_Arrival(asker, Net_Event_Message(asker), [&](Code& code) {
      code.Set(answer["numero"], 1);
      Send(code, answer, "$");
    });
    On_Arrival(asker, answer, [&](Code& code) {
      // The asker starts with 1 and sends back every answer below 1000. The answers run 2, 4, 8
      // and so on to 512 and then 1024, which is printed after ten round trips.
      code.If(
          answer["numero"] < 1000, [&] { Send(code, answer, "$"); },
          [&] {
            code.Print(answer["numero"]);
            code.Finish();
          });
    });
    asker.Start([&](Code& code) {
      Name_Node(code, "0001");
      Connect(code, {"$", Address(serverPort), type});
      Serve(code);
    });
    EXPECT_THAT(test::Printed(asker, {.environment = certificates}), ElementsAre("1024")) << type;
  }
}

// One run of the independent peer: `type` goes into the program's Connect, `compression` into its
// QZCOMPRESS variable, and `magics` is the line that the peer must print at its end.
struct PeerCase {
  const char* type;
  int compression;
  const char* magics;  // that the program answers in
};

class IndependentPeer : public NodeFixture, public testing::WithParamInterface<PeerCase> {};

// The peer shares no code with the run-time. It sends in every magic, and last moves the clock.
TEST_P(IndependentPeer, UnderstandsTheProgramAndIsUnderstood) {
  program.Header().networkFlags = kDirectNode;
  const auto echo = program.Message(1, {Binary("datos", 600)});
  On_Arrival(program, echo, [&](Code& code) { Send(code, echo, "$"); });
  const uint16_t muchLater = program.Event();
  const uint16_t peerPort = test::Free_Port();
  program.Start([&](Code& code) {
    code.OnEvent(muchLater, [&] { code.Finish(); });
    // The peer moves the clock as its last act, which makes this timer fall due and lets the
    // program finish without a farewell message.
    code.StartTimer(muchLater, Timing::After, 3000);
    Connect(code, {"$", Address(peerPort), GetParam().type});
    Serve(code);
  });

  test::Child peer({"/usr/bin/python3",
                    {test::Source_Directory() / "tests/net/messages/independent_peer.py",
                     std::to_string(peerPort)}});
  // The peer must be listening before the program connects. Waiting for its errors too ends the
  // wait at once when the script fails to start.
  ASSERT_TRUE(test::Wait_Until([&] { return !peer.Output().empty() || !peer.Errors().empty(); }));
  Launch({.environment = {fmt::format("QZCOMPRESS={}", GetParam().compression), "TZ=UTC"}});
  const test::Outcome outcome = peer.Finish();
  EXPECT_EQ(outcome.errors, "");
  // The whole output is compared. For COMPRESS with 1 it is "listening" and then "QXBC QXNC", so
  // an extra or a missing magic fails.
  EXPECT_EQ(outcome.output, fmt::format("listening\n{}\n", GetParam().magics));
  EXPECT_EQ(running->Finish().exitCode, 0);
}

// The magics depend on both values: compression 1 answers in QXBC and QXNC under COMPRESS, but in
// QXBE and QXNE under IDEA.
INSTANTIATE_TEST_SUITE_P(
    Links, IndependentPeer,
    testing::Values(PeerCase{"COMPRESS", 1, "QXBC QXNC"}, PeerCase{"COMPRESS", 2, "QXCP QXRC"},
                    PeerCase{"COMPRESS", 4, "QXLZ"}, PeerCase{"COMPRESS", 5, "QXZB"},
                    PeerCase{"IDEA", 1, "QXBE QXNE"}, PeerCase{"IDEA", 2, "QXCE QXRE"}));

TEST_F(Connecting, RegisteredTextsGoWhereTheirNamesSay) {
  program.Start([&](Code& code) {
    // A plain name is stored under the application's _values_ key. A leading backslash makes a
    // path below the application's key, so "\mesa\puerto" is the value puerto in mesa. A name that
    // starts with %HKEY_USERS leaves the application's key, and its closing backslash leaves the
    // value name empty.
    for (const char* name : {"servidor", "borrado", "\\mesa\\puerto", "%HKEY_USERS\\comun\\"}) {
      code.EmitBranching(Opcode::Register, {U8(1), name, "valor"});
    }
    // With 0 in place of 1 the statement removes the text that the loop has just stored, so the
    // read of "borrado" finds nothing.
    code.EmitBranching(Opcode::Register, {U8(0), "borrado"});
  });
  test::Printed(program);
  const std::string application = settings::User_Key("Software\\Corvane\\prueba");
  // The length 7 takes in the closing zero, which is part of the stored data and which the
  // constructor without a length would drop.
  const std::string stored("Svalor", 7);
  EXPECT_EQ(settings::Read(application + "\\_values_", "servidor").value().data, stored);
  EXPECT_EQ(settings::Read(application + "\\_values_", "borrado"), std::nullopt);
  EXPECT_EQ(settings::Read(application + "\\mesa", "puerto").value().data, stored);
  EXPECT_EQ(settings::Read("HKEY_USERS\\comun", "").value().data, stored);
}

}  // namespace
}  // namespace kiv::builder
