// Remote queries between running programs.
#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "builder/remote.h"
#include "support/cluster/cluster.h"

namespace kiv::builder {
namespace {

using test::ClusterNode;
using test::Step;
using testing::HasSubstr;

constexpr uint16_t kSharedCode = 21;
constexpr uint16_t kIdField = 2;
constexpr uint16_t kMarketField = 3;
constexpr uint16_t kPriceField = 4;

// A program that declares the keyed file of bonds, and a remote file that stands for it.
struct Desk : ClusterNode {
  using ClusterNode::ClusterNode;

  FileHandle DeclareBonds() {
    const FileHandle file = program.KeyedFile(
        "bonos", {Binary("reservado", 4), Int16("id"), Text("plaza", 2), Int32("precio")},
        Key("id"), Key("plaza").Duplicates());
    file.Storage().fileCode = kSharedCode;
    return file;
  }

  FileHandle DeclareCopy() {
    const FileHandle file =
        program.MemoryFile("copia", {Int16("id"), Text("plaza", 2), Int32("precio")}, Key("id"));
    file.Storage().attributes = StorageDef::kRemote;
    file.Storage().fileCode = kSharedCode;
    return file;
  }

  // Odd ids are in "CL" and even ones in "AR".
  Step Filling(int first, int last, const char* name = "bonos") {
    return Doing([=, this](Code& code) {
      Associate(code, bonds, name);
      code.Open(bonds);
      for (int id = first; id <= last; ++id)
        code.Write(bonds, {"", id, id % 2 != 0 ? "CL" : "AR", id * 10});
      code.Close(bonds);
      Associate(code, bonds, "bonos");
    });
  }

  // Answers at the query's end with the ids as they came, and a '|' for each page before the last.
  Step Querying(Query query, const Body& moreHandlers = {}) {
    if (!query.alias) query.alias = bonds;
    return Asking([=, this](Code& code) {
      Request(code, query, [&] { Answer(code, "no enviada"); });
      On_Query(code, QueryEvent::Added, [&] { Note(code, {copy["id"], ","}); });
      On_Query(code, QueryEvent::End, [&] { AnswerNotes(code); });
      On_Query(code, QueryEvent::Failed, [&] { Answer(code, "rechazada"); });
      On_Query(code, QueryEvent::Page, [&] {
        Note(code, {"|"});
        code.Emit(Opcode::Retry);
      });
      if (moreHandlers) moreHandlers(code);
    });
  }

  const FileHandle bonds = DeclareBonds();
  const FileHandle copy = DeclareCopy();
  const Step notes = Asking([this](Code& code) { AnswerNotes(code); });
  const Step list = Asking([this](Code& code) {
    code.ForEachRecord(copy, [&] { Note(code, {copy["id"], copy["plaza"], copy["precio"], ","}); });
    AnswerNotes(code);
  });
};

class RemoteFiles : public testing::Test {
 protected:
  void Start(test::RunOptions serverOptions = {}) {
    server.Start(std::move(serverOptions));
    terminal.Start();
    fill();
  }

  Filter In(const Expr& market, const std::optional<Expr>& enabled = {}) const {
    return Where(terminal.bonds, kMarketField, '=', market, enabled);
  }

  Desk server;
  Desk terminal{server, "0001"};
  const Step fill = server.Filling(1, 10);
  const FileHandle copy = terminal.copy;
};

TEST_F(RemoteFiles, AKeyedFileIsPagedThroughAFilterAndItsChangesFollow) {
  copy.AddTrigger(TriggerTime::Before, TriggerOperation::Write,
                  [&](Code& code) { code.Set(copy["precio"], copy["precio"] + 1); });
  const Step query = terminal.Querying(
      {.view = copy,
       .pageSize = 2,
       .filter = Both(In("C%"), Where(terminal.bonds, kPriceField, '>', 10))},
      [&](Code& code) {
        On_Query(code, QueryEvent::Modified, [&] { terminal.Note(code, {"~", copy["id"], "/"}); });
        On_Query(code, QueryEvent::Deleted, [&] { terminal.Note(code, {"-", copy["id"], "/"}); });
      });
  const Step change = server.Doing([&](Code& code) {
    const FileHandle& bonds = server.bonds;
    code.Open(bonds);
    for (const int id : {4, 5}) {
      code.Read(bonds, bonds.Key().Equal({id}));
      code.Set(bonds["precio"], 777);
      code.Rewrite(bonds);
    }
    code.Delete(bonds, bonds.Key().Equal({7}));
  });
  const Step close = terminal.Doing([&](Code& code) { code.Close(copy); });
  Start({.trace = "R"});

  EXPECT_EQ(query(), "3,5,|7,9,|");
  change();
  EXPECT_EQ(terminal.list(), "~5/-7/3CL31,5CL777,9CL91,");
  close();
  EXPECT_EQ(terminal.Finish().errors, "");
  EXPECT_THAT(server.Finish().log, HasSubstr("Requerimientos no cerrados"));
}

TEST_F(RemoteFiles, QueriesChooseTheirRecords) {
  const KeyHandle byId = terminal.bonds.Key(1), byMarket = terminal.bonds.Key(2);
  // The server numbers the group otherwise, and would give it another value.
  server.program.KeyGroup("otro", server.bonds.Key(1));
  server.program.KeyGroup("por_plaza", server.bonds.Key(2), {"CL"});
  server.program.SelectionGroup("caros", server.bonds, server.bonds["precio"] > 70,
                                {Descending("precio")});
  const ViewHandle ofMarket = terminal.program.KeyGroup("por_plaza", byMarket, {"AR"});
  const ViewHandle dearest =
      terminal.program.SelectionGroup("caros", terminal.bonds, terminal.bonds["precio"] > 70);
  const Filter first = Where(terminal.bonds, kIdField, '=', 1);

  const std::pair<Query, std::string> cases[] = {
      {{.view = copy, .pageSize = 3, .wanted = 7}, "1,2,3,|4,5,6,|7,"},
      {{.view = copy, .wanted = 8}, "1,2,3,4,5,6,7,8,"},
      {{.view = copy, .wanted = -3}, "3,4,5,"},
      {{.view = copy, .filter = Both(In("AR", 0), first)}, "1,"},
      {{.view = copy, .filter = Either(In("AR", 1), first)}, "1,2,4,6,8,10,"},
      {{.view = copy, .filter = Either(In("AR", 0), first)}, "1,"},
      {{.view = copy, .keys = {{byId, {'>', {3}}, {{'{', {6}}}}}}, "4,5,6,"},
      {{.view = copy, .keys = {{byId, {'<', {9}}}}}, "8,9,10,"},
      {{.view = copy, .pageSize = 3, .keys = {{byMarket, {'=', {"AR"}}}}}, "2,4,6,|8,10,"},
      {{.view = copy, .keys = {{byMarket, {'>', {"AR"}}}}}, "1,3,5,7,9,"},
      {{.view = copy, .alias = ofMarket, .pageSize = 4}, "2,4,6,8,|10,"},
      {{.view = copy, .alias = dearest, .pageSize = 2}, "10,9,|8,"},
      {{.view = copy, .filter = In("A\"F")}, "no enviada"},
  };
  std::vector<Step> steps;
  for (const auto& [query, expected] : cases) steps.push_back(terminal.Querying(query));
  Start();
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i](), cases[i].second) << "case " << i;
}

TEST_F(RemoteFiles, APageProcedureThatDoesNotAskForMoreWaitsForTheProgram) {
  const ViewHandle ordered = terminal.program.KeyGroup("", copy.Key());
  const Step query = terminal.Querying({.view = ordered, .pageSize = 6}, [&](Code& code) {
    On_Query(code, QueryEvent::Page, [&] { terminal.AnswerNotes(code); });
  });
  const auto proceeding = [&](const ViewHandle& view) {
    return terminal.Asking([=, this](Code& code) {
      Next_Page(code, view, [&] { terminal.Answer(code, "sin consulta"); });
    });
  };
  const Step proceed = proceeding(ordered), proceedOther = proceeding(copy);
  Start();
  EXPECT_EQ(query(), "1,2,3,4,5,6,");
  EXPECT_EQ(proceedOther(), "sin consulta");
  EXPECT_EQ(proceed(), "7,8,9,10,");
  EXPECT_EQ(query(), "1,2,3,4,5,6,");
}

TEST_F(RemoteFiles, NamesAreServedInTurnButNoneOutsideTheServersFolders) {
  const test::TempDirectory elsewhere;
  const std::string secret = elsewhere / "secreto";
  fs::create_directory(server.installation / "../datos");
  fs::create_symlink(secret + ".dat", server.installation / "enlace.dat");
  fs::create_symlink(secret + ".idx", server.installation / "enlace.idx");
  const Step fills[] = {server.Filling(21, 23, "..\\datos\\ayer"), server.Filling(31, 32, "hoy"),
                        server.Filling(41, 42, secret.c_str())};
  const std::string outside =
      secret + ";enlace;" + fs::relative(secret, server.installation.Directory()).string();
  const Step several = terminal.Querying({.view = copy, .names = "falta;..\\datos\\ayer;nada;hoy"}),
             forbidden = terminal.Querying({.view = copy, .names = outside}),
             own = terminal.Querying({.view = copy, .wanted = 2});
  Start();
  for (const Step& step : fills) step();

  EXPECT_EQ(several(), "21,22,23,|31,32,");
  EXPECT_EQ(own(), "1,2,");
  EXPECT_EQ(forbidden(), "");
  EXPECT_EQ(terminal.NextAnswer(), "rechazada");
  EXPECT_THAT(terminal.Finish().log, HasSubstr("Archivo NO EXISTE !!!"));
}

TEST_F(RemoteFiles, ServingLeavesTheServersOwnRecordAndUnsavedChangesAlone) {
  const FileHandle& bonds = server.bonds;
  const Step edit = server.Doing([&](Code& code) {
    code.Open(bonds);
    code.Read(bonds, bonds.Key().Equal({4}));
    code.Set(bonds["precio"], 1);
  });
  const Step save = server.Doing([&](Code& code) { code.Rewrite(bonds); });
  const Step query = terminal.Querying({.view = copy, .wanted = 5});
  Start();
  edit();
  query();
  save();
  EXPECT_EQ(terminal.list(), "1CL10,2AR20,3CL30,4AR1,5CL50,");
}

TEST_F(RemoteFiles, ARefusalRunsTheFailureProcedureWhichMayEndTheQuery) {
  const Step query = terminal.Querying({.view = copy}, [&](Code& code) {
    On_Query(code, QueryEvent::Failed, [&] {
      terminal.Note(code, {"fallo"});
      code.Emit(Opcode::Retry);
    });
  });
  Start({.environment = {"QZ_RF_FAIL=1"}});
  EXPECT_EQ(query(), "fallo");
}

TEST_F(RemoteFiles, AProgramServesItself) {
  const Step query = server.Querying({.view = server.copy, .loopback = true, .pageSize = 6});
  Start();
  EXPECT_EQ(query(), "1,2,3,4,5,6,|7,8,9,10,");
}

TEST_F(RemoteFiles, ABranchWithoutTheFileRelaysRequestsAndReplies) {
  ClusterNode branch(server, "0100", kServerNode);
  Desk far(branch, "0002");
  const Step query = far.Querying({.view = far.copy, .pageSize = 2, .wanted = 3});
  Start();
  branch.Start();
  far.Start();
  EXPECT_EQ(query(), "1,2,|3,");
}

}  // namespace
}  // namespace kiv::builder
