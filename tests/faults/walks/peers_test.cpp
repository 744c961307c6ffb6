// Walks over what a peer serves: a table of a lost SQL server, and the pages of a remote file whose
// serving program cannot read it to the end.
#include <gmock/gmock.h>

#include "builder/remote.h"
#include "faults/walks/damage.h"
#include "support/cluster/cluster.h"
#include "support/servers/mariadb.h"

namespace kiv::builder {
namespace {

using testing::Contains;
using testing::HasSubstr;

// The loop body holds the program inside its first record until the file "sigue" appears, so the
// test can stop the server between two fetches. The next fetch must then raise an error instead of
// ending the loop as if the records had run out.
TEST(SqlWalk, AServerLostInTheMiddleOfALoopIsTheLoopsError) {
  test::MariaDb server;
  test::Installation installation;
  server.WriteSettings(installation.Directory());
  ProgramBuilder program;
  const FileHandle clients =
      program.SqlFile("clientes", {Decimal("UniqueNumber", 9), Text("nombre", 8)}, Key("nombre"));
  const Expr count = program.Variable(Int32("cuenta"));
  program.Start([&](Code& code) {
    code.Open(clients);
    for (const char* name : {"ana", "eva", "luis"}) code.Write(clients, {0, name});
    code.ForEachRecord(clients, [&] {
      code.Increment(count);
      code.Print(clients["nombre"]);
      // The test stops the server meanwhile.
      code.While(Builtin(Fn::ExisteArchivo, {"sigue"}) == 0, [&] { code.Pause(Number("0.05")); });
    });
    code.Print(Join({"vistos ", count}));
  });
  const std::unique_ptr<test::RunningProgram> running = installation.Start(program);
  // Once "ana" is printed, the loop has its first record and is about to wait. Stopping the server
  // any earlier could fail the open or the writes instead of the walk.
  ASSERT_TRUE(running->WaitForPrinted("ana"));
  server.Stop();
  // Created only after the stop: the loop cannot ask for its second record while the server still
  // answers.
  test::Write_File(installation / "sigue", "");
  const test::RunResult result = running->Finish();
  // A loop that took the lost server for its end would go on to print "vistos 1" as well.
  EXPECT_THAT(result.printed, testing::ElementsAre("ana"));
  EXPECT_THAT(result.loggedErrors, Contains(HasSubstr("clientes")));
  EXPECT_NE(result.exitCode, 0);
}

constexpr uint16_t kSharedCode = 21;

// The terminal asks for a server file of 20,000 records in pages of 1000, and each outcome gives
// its own answer, so a walk cut short by the damage cannot pass for a complete one.
TEST(RemoteWalk, AServerThatCannotReadItsFileToTheEndIsAFailureAndNoEnd) {
  test::ClusterNode server;
  test::ClusterNode terminal{server, "0001"};
  const FileHandle bonds = server.program.KeyedFile(
      "bonos", {Binary("reservado", 4), Int32("id"), Text("nota", 40)}, Key("id"));
  bonds.Storage().fileCode = kSharedCode;
  const FileHandle alias = terminal.program.KeyedFile(
      "bonos", {Binary("reservado", 4), Int32("id"), Text("nota", 40)}, Key("id"));
  alias.Storage().fileCode = kSharedCode;
  const FileHandle copy =
      terminal.program.MemoryFile("copia", {Int32("id"), Text("nota", 40)}, Key("id"));
  copy.Storage().attributes = StorageDef::kRemote;
  copy.Storage().fileCode = kSharedCode;

  // Filled and damaged before the server starts.
  ProgramBuilder filler;
  const FileHandle filled =
      filler.KeyedFile("bonos", {Binary("reservado", 4), Int32("id"), Text("nota", 40)}, Key("id"));
  const Expr id = filler.Variable(Int32("id"));
  filler.Start([&](Code& code) {
    code.Open(filled);
    code.For(id, 1, 20'000, [&] { code.Write(filled, {"", id, "nota"}); });
  });
  // The filler must have finished before the damage is done, or its later writes could fail or
  // cover it.
  ASSERT_EQ(server.installation.Run(filler).exitCode, 0);
  Damage_Records(server.installation / "bonos.dat");

  const Expr count = terminal.program.Variable(Int32("cuenta"));
  const test::Step query = terminal.Asking([&](Code& code) {
    Request(code, {.view = copy, .alias = alias, .pageSize = 1000},
            [&] { terminal.Answer(code, "no enviada"); });
    On_Query(code, QueryEvent::Added, [&] { code.Increment(count); });
    On_Query(code, QueryEvent::Page, [&] { code.Emit(Opcode::Retry); });
    // The count shows how far a walk that wrongly ended got, such as "fin 7000" after seven pages.
    On_Query(code, QueryEvent::End, [&] { terminal.Answer(code, Join({"fin ", count})); });
    On_Query(code, QueryEvent::Failed, [&] { terminal.Answer(code, "fallida"); });
  });
  server.Start();
  terminal.Start();

  EXPECT_EQ(query(), "fallida");
  const test::RunResult result = terminal.Finish();
  // The terminal's own log names its view, "copia", not the file "bonos" that the server failed to
  // read.
  EXPECT_THAT(result.loggedErrors, Contains(HasSubstr("copia")));
}

}  // namespace
}  // namespace kiv::builder
