// What the transfer agents have to say of a failure joins the program's error records and its
// recent messages, unless QZ_ERROR_MUTE asks for the trace log alone.
#include <gmock/gmock.h>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "builder/transfers.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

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

}  // namespace
}  // namespace kiv::builder
