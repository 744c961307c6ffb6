// What a program that reads another's file through a remote one is given, also after a refusal.
#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "builder/remote.h"
#include "support/cluster/cluster.h"

namespace kiv::builder {
namespace {

using test::ClusterNode;
using test::Step;

constexpr uint16_t kSharedCode = 21;

TEST(RemoteRefusal, AFailureProcedureThatAsksAgainHearsTheNewReplies) {
  ClusterNode server;
  ClusterNode terminal{server, "0001"};
  const Items fields{Binary("reservado", 4), Int16("id"), Text("plaza", 2)};
  const FileHandle served = server.program.KeyedFile("bonos", fields, Key("id"));
  const FileHandle alias = terminal.program.KeyedFile("bonos", fields, Key("id"), Key("plaza"));
  const FileHandle copy =
      terminal.program.MemoryFile("copia", {Int16("id"), Text("plaza", 2)}, Key("id"));
  served.Storage().fileCode = alias.Storage().fileCode = copy.Storage().fileCode = kSharedCode;
  copy.Storage().attributes = StorageDef::kRemote;
  // The server declares no group, so this one is refused.
  const ViewHandle unknown = terminal.program.KeyGroup("ninguno", alias.Key(2), {"CL"});

  const Step fill = server.Doing([&](Code& code) {
    code.Open(served);
    for (int id = 1; id <= 5; ++id) code.Write(served, {"", id, "CL"});
  });
  const Step query = terminal.Asking([&](Code& code) {
    Request(code, {.view = copy, .alias = unknown});
    On_Query(code, QueryEvent::Failed, [&] {
      terminal.Note(code, {"rechazada:"});
      Request(code, {.view = copy, .alias = alias, .wanted = 3});
      On_Query(code, QueryEvent::Added, [&] { terminal.Note(code, {copy["id"], ","}); });
      On_Query(code, QueryEvent::End, [&] { terminal.AnswerNotes(code); });
      On_Query(code, QueryEvent::Failed, [&] { terminal.Answer(code, "rechazada otra vez"); });
    });
  });
  server.Start();
  terminal.Start();
  fill();
  EXPECT_EQ(query(), "rechazada:1,2,3,");
}

// A copy may hold fields of its own after those that the server sends.
TEST(RemotePages, ARecordTakesNothingOfTheOneReceivedBeforeIt) {
  ClusterNode server;
  ClusterNode terminal{server, "0001"};
  const Items fields{Binary("reservado", 4), Int16("id"), Text("plaza", 2), Int32("precio")};
  const FileHandle served = server.program.KeyedFile("bonos", fields, Key("id"));
  const FileHandle alias = terminal.program.KeyedFile("bonos", fields, Key("id"));
  const FileHandle copy = terminal.program.MemoryFile(
      "copia", {Int16("id"), Text("plaza", 2), Int32("precio"), Text("nota", 4)}, Key("id"));
  served.Storage().fileCode = alias.Storage().fileCode = copy.Storage().fileCode = kSharedCode;
  copy.Storage().attributes = StorageDef::kRemote;
  copy.AddTrigger(TriggerTime::Before, TriggerOperation::Write, [&](Code& code) {
    code.If(copy["id"] == 1, [&] { code.Set(copy["nota"], "uno"); });
  });

  const Step fill = server.Doing([&](Code& code) {
    code.Open(served);
    for (int id = 1; id <= 3; ++id) code.Write(served, {"", id, "CL", id * 10});
  });
  const Step query = terminal.Asking([&](Code& code) {
    Request(code, {.view = copy, .alias = alias});
    On_Query(code, QueryEvent::End, [&] {
      code.ForEachRecord(copy, [&] {
        terminal.Note(code, {copy["id"], copy["precio"], copy["nota"], ","});
      });
      terminal.AnswerNotes(code);
    });
    On_Query(code, QueryEvent::Failed, [&] { terminal.Answer(code, "rechazada"); });
  });
  server.Start();
  terminal.Start();
  fill();
  EXPECT_EQ(query(), "110uno,220,330,");
}

}  // namespace
}  // namespace kiv::builder
