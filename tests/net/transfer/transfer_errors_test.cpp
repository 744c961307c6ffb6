// What the transfer agents have to say of a failure, and of a request that no agent is there to
// take, joins the program's error records and its recent messages, unless QZ_ERROR_MUTE asks for
// the trace log alone.
#include <gmock/gmock.h>

#include "agent_fixture.h"
#include "builder/builtins.h"
#include "builder/file_statements.h"

namespace kiv::builder {
namespace {

using testing::AllOf;

constexpr std::string_view kNoAgent = "MTA: KIV_MTA_GetRequestFile fall";

// A download with no agent to take it, then the error records and the recent message.
// Printing also writes error records, so nothing is printed before they are read.
void Download_Without_Agent(ProgramBuilder& program) {
  const FileHandle errors = program.MemoryFile("log_errores", {Text("hora", 9), Text("texto", 80)});
  const Expr refused = program.Variable(Int16("rehusado"));
  const Expr records = program.Variable(Int16("registros"));
  const Expr recorded = program.Variable(Text("registrado", 80));
  const Expr recent = program.Variable(Text("reciente", 120));
  program.Start([&](Code& code) {
    code.Open(errors);
    Download(code, "f", "x", {}, [&] { code.Set(refused, 1); });
    code.Set(recent, Builtin(Fn::TextoUltimoError, {}));
    code.ForEachRecord(errors, [&] {
      code.Increment(records);
      code.Set(recorded, errors["texto"]);
    });
    code.Print(Join({"rehusado ", refused, " registros ", records}));
    code.Print(Join({"registro: ", recorded}));
    code.Print(Join({"reciente: ", recent}));
  });
}

TEST(TransferErrors, ReachTheErrorRecordsAndTheRecentMessages) {
  test::Installation installation;
  ProgramBuilder program;
  Download_Without_Agent(program);
  const test::RunResult result = installation.Run(program);
  EXPECT_EQ(result.exitCode, 0) << result.log;
  EXPECT_THAT(result.printed,
              ElementsAre("rehusado 1 registros 1", HasSubstr(kNoAgent), HasSubstr(kNoAgent)));
  EXPECT_THAT(result.log, HasSubstr(kNoAgent));
}

TEST(TransferErrors, GoToTheTraceLogAloneWhenMuted) {
  for (const char* mute : {"QZ_ERROR_MUTE=A", "QZ_ERROR_MUTE=xa"}) {
    test::Installation installation;
    ProgramBuilder program;
    Download_Without_Agent(program);
    const test::RunResult result = installation.Run(program, {.arguments = {mute}});
    EXPECT_EQ(result.exitCode, 0) << result.log;
    EXPECT_THAT(result.printed, ElementsAre("rehusado 1 registros 0", "registro:", "reciente:"))
        << mute;
    EXPECT_THAT(result.log, HasSubstr(kNoAgent)) << mute;
  }
}

using AgentErrors = AgentFixture;

// The agent's own threads write it: a download that the server does not have.
TEST_F(AgentErrors, AFailedDownloadReachesTheErrorRecordsWhileTracing) {
  const test::Nginx server;
  ProgramBuilder program;
  program.Header().networkFlags = kDirectNode;
  const FileHandle errors =
      program.MemoryFile("log_errores", {Text("hora", 9), Text("texto", 120)});
  const Expr records = program.Variable(Int16("registros"));
  const Expr recorded = program.Variable(Text("registrado", 120));
  const Expr recent = program.Variable(Text("reciente", 160));
  const MessageHandle notice = Net_Event_Message(program);
  On_Arrival(program, notice, [&](Code& code) {
    code.If(notice["evento"] == kAgentConnectedEvent,
            [&] { Download(code, "nada", "x", {}, [&] { code.Finish(); }); });
  });
  const MessageHandle event = Transfer_Event_Message(program);
  On_Arrival(program, event, [&](Code& code) {
    code.If(event["evento"] != 52, [&] {
      code.Set(recent, Builtin(Fn::TextoUltimoError, {}));
      code.ForEachRecord(errors, [&] {
        code.Increment(records);
        code.Set(recorded, errors["texto"]);
      });
      code.Print(Join({"registros ", records}));
      code.Print(Join({"registro: ", recorded}));
      code.Print(Join({"reciente: ", recent}));
      code.Finish();
    });
  });
  program.Start([&](Code& code) {
    code.Open(errors);
    Connect(code, To(server.Port()));
    Serve(code);
  });
  // The page that the server has for a missing file tells no time, so the status is 112.
  const auto failure =
      AllOf(HasSubstr("MTA: Error: 112 in Download http://"), HasSubstr("/mta/x/nada"));
  EXPECT_THAT(Finish(*installation.Start(program, Options())),
              ElementsAre("registros 1", failure, failure));
}

// The agents stop before the closing phases run: what a closing phase asks of one is refused, and
// the program hears so, where before the request was taken and then abandoned unheard.
TEST_F(AgentErrors, ARequestOfAClosingPhaseIsRefused) {
  const test::Nginx server;
  Publish(server / "mta/x/f", "uno");
  Write_File(installation / "sube.txt", "dos");
  ProgramBuilder program;
  program.Header().networkFlags = kDirectNode;
  const MessageHandle notice = Net_Event_Message(program);
  On_Arrival(program, notice, [&](Code& code) {
    code.If(notice["evento"] == kAgentConnectedEvent, [&] {
      code.Print("conectado");
      code.Finish();
    });
  });
  program.Start([&](Code& code) {
    Connect(code, To(server.Port()));
    Serve(code);
  });
  program.StartObject().On(Phase::CloseFiles, [&](Code& code) {
    Download(code, "f", "x", {}, [&] { code.Print("bajar rehusado"); });
    Upload(code, "sube.txt", {.target = "x"}, [&] { code.Print("subir rehusado"); });
    Check_Directory(code, "mesa", [&] { code.Print("revisar rehusado"); });
  });
  EXPECT_THAT(Finish(*installation.Start(program, Options())),
              ElementsAre("conectado", "bajar rehusado", "subir rehusado", "revisar rehusado"));
  for (const char* entry : {"GetRequestFile", "PutRequestFile", "PutRequestChkDir"})
    EXPECT_THAT(last.log, HasSubstr(fmt::format("MTA: KIV_MTA_{} fall", entry))) << entry;
  EXPECT_FALSE(fs::exists(installation / "f"));
  EXPECT_EQ(Read_File(installation / "sube.txt"), "dos");
}

}  // namespace
}  // namespace kiv::builder
