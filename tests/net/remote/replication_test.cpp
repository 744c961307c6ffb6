// Published tables between running programs.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <deque>

#include "builder/file_statements.h"
#include "builder/remote.h"
#include "db/tables/table_event.h"
#include "support/cluster/cluster.h"

namespace kiv::builder {
namespace {

using test::ClusterNode;
using test::Step;
using testing::HasSubstr;
using testing::Not;

constexpr uint16_t kTableCode = 7;

// A program with the table of prices.
struct Holder : ClusterNode {
  using ClusterNode::ClusterNode;

  FileHandle Declare() {
    const FileHandle file =
        program.MemoryFile("precios", {Int32("id"), Int32("precio"), Text("plaza", 2)}, Key("id"));
    file.Storage().attributes = StorageDef::kPublished;
    file.Storage().fileCode = kTableCode;
    return file;
  }

  void MakePersistent() const { prices.Storage().attributes |= StorageDef::kPersistent; }

  Step Adding(int first, int last, const char* market = "CL") {
    return Doing([=, this](Code& code) {
      code.For(id, first, last, [&] { code.Write(prices, {id, id * 10, market}); });
    });
  }

  Step Pricing(int first, int last, int price) {
    return Doing([=, this](Code& code) {
      code.For(id, first, last, [&] {
        code.Read(prices, prices.Key().Equal({id}));
        code.Set(prices["precio"], price);
        code.Rewrite(prices);
      });
    });
  }

  Step Deleting(int first, int last) {
    return Doing([=, this](Code& code) {
      code.For(id, first, last, [&] { code.Delete(prices, prices.Key().Equal({id})); });
    });
  }

  // Notes `mark` and the id for each such change.
  void Watch(TriggerOperation operation, const char* mark) {
    prices.AddTrigger(TriggerTime::Before, operation, [&](Code& code) {
      Note(code, {mark, prices["id"]});
    });
  }

  const FileHandle prices = Declare();
  const Expr id = program.Variable(Int32("id"));
  const Expr sum = program.Variable(Int32("suma"));

  const Step open = Doing([this](Code& code) { code.Open(prices); });
  const Step load = Asking([this](Code& code) {
    code.Activate(prices);
    Rebuild_Tables(code, [&] { Answer(code, "cargada"); });
  });
  const Step notes = Asking([this](Code& code) { AnswerNotes(code); });
  const Step list = Asking([this](Code& code) {
    code.ForEachRecord(prices, [&] { Note(code, {prices["id"], "=", prices["precio"], ","}); });
    AnswerNotes(code);
  });
  // The count, and a sum that any wrong or misplaced price changes.
  const Step digest = Asking([this](Code& code) {
    code.Set(id, 0);
    code.Set(sum, 0);
    code.ForEachRecord(prices, [&] {
      code.Increment(id);
      code.Set(sum, sum * 2 + prices["id"] + prices["precio"] * 7);
      code.While(sum > 1000003, [&] { code.Set(sum, sum - 1000003); });
    });
    Answer(code, Join({id, "/", sum}));
  });
};

std::string Event(char letter, std::string data = {}, uint16_t table = kTableCode) {
  return "888" + TableEvent{.kind = TableEventKind{letter}, .table = table, .data = data}.Bytes();
}

void Expect_Clean_End(std::initializer_list<ClusterNode*> nodes) {
  for (ClusterNode* node : nodes) {
    const test::RunResult result = node->Finish();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_THAT(result.log, Not(HasSubstr("Table 7,")));
  }
}

TEST(Replication, TwoTerminalsGetTheTableAndEachOthersChangesAndRunTheirTriggers) {
  Holder server, first(server, "0001"), second(server, "0002");
  for (Holder* holder : {&server, &second}) {
    holder->Watch(TriggerOperation::Write, "+");
    holder->Watch(TriggerOperation::Rewrite, "~");
    holder->Watch(TriggerOperation::Delete, "-");
  }
  const Step fill = server.Adding(1, 3), add = first.Adding(4, 4), price = first.Pricing(2, 2, 99),
             remove = second.Deleting(1, 1), priceAtServer = server.Pricing(4, 4, 5);
  server.Start();
  first.Start();
  second.Start();
  server.open();
  fill();
  EXPECT_EQ(first.load(), "cargada");
  EXPECT_EQ(second.load(), "cargada");
  EXPECT_EQ(first.list(), "1=10,2=20,3=30,");

  for (const Step& change : {add, price, remove, priceAtServer}) change();
  EXPECT_EQ(server.notes(), "+1+2+3+4~2-1~4");
  EXPECT_EQ(second.notes(), "+1+2+3+4~2-1~4");
  for (Holder* holder : {&server, &first, &second}) EXPECT_EQ(holder->list(), "2=99,3=30,4=5,");
  Expect_Clean_End({&first, &second, &server});
}

TEST(Replication, APersistentTerminalFetchesOnlyWhatItMissed) {
  Holder server, terminal(server, "0001");
  server.MakePersistent();
  terminal.MakePersistent();
  terminal.prices.OpenAtStart();
  terminal.Watch(TriggerOperation::Write, "+");
  const Step fill = server.Adding(1, 20), price = server.Pricing(5, 5, 1),
             remove = server.Deleting(6, 7), add = server.Adding(21, 21);
  server.Start();
  server.open();
  fill();
  terminal.Start();
  terminal.load();

  Expect_Clean_End({&terminal});
  for (const Step& change : {price, remove, add}) change();
  terminal.Start();
  terminal.load();
  EXPECT_EQ(terminal.notes(), "+5+21");
  EXPECT_EQ(terminal.digest(), server.digest());

  Expect_Clean_End({&terminal});
  terminal.Start({.trace = "M"});
  terminal.load();
  EXPECT_EQ(terminal.notes(), "");
  // Only a checksum that is the server's is answered without a list of ids.
  EXPECT_THAT(terminal.Finish().log,
              testing::AllOf(HasSubstr("op-n-f z"), Not(HasSubstr("op-n-f l"))));
}

TEST(Replication, ATerminalKilledWhileSynchronisingCatchesUpWhenStartedAgain) {
  Holder server, terminal(server, "0001");
  server.MakePersistent();
  terminal.MakePersistent();
  terminal.prices.OpenAtStart();
  const Expr stalls = terminal.program.Variable(Int16("se_detiene"));
  terminal.prices.AddTrigger(TriggerTime::After, TriggerOperation::Write, [&](Code& code) {
    code.If(stalls == 1 && terminal.prices["id"] == 1500, [&] {
      terminal.Answer(code, "a medias");
      code.Pause(600);
    });
  });
  const Step stall = terminal.Doing([&](Code& code) { code.Set(stalls, 1); });
  const Step fill = server.Adding(1, 1000), grow = server.Adding(1001, 2000),
             remove = server.Deleting(1, 100);
  server.Start();
  server.open();
  fill();
  terminal.Start();
  terminal.load();
  terminal.Finish();
  grow();
  remove();

  terminal.Start();
  stall();
  ASSERT_EQ(terminal.load(), "a medias");
  terminal.Kill();
  terminal.Start();
  EXPECT_EQ(terminal.load(), "cargada");
  EXPECT_THAT(terminal.digest(), testing::AllOf(testing::StartsWith("1900/"), server.digest()));
}

TEST(Replication, TwentyTerminalsFollowTenThousandChanges) {
  Holder server;
  const Step changes[] = {server.Adding(1, 5000), server.Pricing(1001, 4000, 3),
                          server.Deleting(3001, 5000)};
  server.Start();
  server.open();
  std::deque<Holder> terminals;
  for (int number = 1; number <= 20; ++number) {
    terminals.emplace_back(server, fmt::format("{:04}", number)).Start();
    terminals.back().load();
  }
  for (const Step& change : changes) change();
  const std::string expected = server.digest();
  EXPECT_THAT(expected, testing::StartsWith("3000/"));
  for (Holder& terminal : terminals) EXPECT_EQ(terminal.digest(), expected);
}

TEST(Replication, ABranchPassesChangesOnAndItsTerminalsLoseTheTableWithItsMaster) {
  Holder top, branch(top, "0100", kServerNode), terminal(branch, "0001");
  const Step fill = top.Adding(1, 2), price = terminal.Pricing(1, 1, 7), add = top.Adding(3, 3);
  const Step watch = terminal.Doing([&](Code& code) {
    const uint16_t tick = terminal.program.Event();
    code.OnEvent(tick, [&] { code.Read(terminal.prices, First(), [&] { code.Print("vacia"); }); });
    code.StartTimer(tick, Timing::Every, 1);
  });
  top.Start();
  branch.Start();
  terminal.Start();
  top.open();
  fill();
  branch.load();
  terminal.load();
  price();
  add();
  for (Holder* holder : {&top, &branch, &terminal}) EXPECT_EQ(holder->list(), "1=7,2=20,3=30,");

  watch();
  top.Kill();
  EXPECT_TRUE(terminal.Running().WaitForPrinted("vacia"));
}

TEST(Replication, ABranchSubscribedByKeyHoldsOnlyThoseRecords) {
  ClusterNode top, branch(top, "0100", kServerNode);
  const auto declare = [](ClusterNode& node) {
    const FileHandle file = node.program.MemoryFile("precios", {Text("id", 1), Text("plaza", 2)},
                                                    Key("id"), Key("plaza").Duplicates().Alias());
    file.Storage().attributes = StorageDef::kPublished;
    file.Storage().fileCode = kTableCode;
    return file;
  };
  const FileHandle all = declare(top), some = declare(branch);
  const auto adding = [&](const char* first, const char* second) {
    return top.Doing([=](Code& code) {
      code.Open(all);
      code.Write(all, {first, "CL"});
      code.Write(all, {second, "AR"});
    });
  };
  const Step fill = adding("a", "b"), add = adding("c", "d");
  const Step subscribe = branch.Doing([&](Code& code) {
    code.Open(some);
    Subscribe(code, some.Key(2), {"CL"});
  });
  const Step withdraw = branch.Doing([&](Code& code) { Unsubscribe(code, some.Key(2), {"CL"}); });
  const Step list = branch.Asking([&](Code& code) {
    code.ForEachRecord(some, [&] { branch.Note(code, {some["id"]}); });
    branch.AnswerNotes(code);
  });
  top.Start();
  branch.Start();
  fill();
  subscribe();
  add();
  EXPECT_EQ(list(), "ac");
  withdraw();
  EXPECT_EQ(list(), "");
}

TEST(Replication, ATerminalCannotStopOrRenumberItsServerAndUnknownTablesReachTheProgram) {
  Holder server;
  const MessageHandle unclaimed = server.program.Message(888, {Text("letra", 1)});
  On_Arrival(server.program, unclaimed,
             [&](Code& code) { server.Note(code, {unclaimed["letra"]}); });
  const Step fill = server.Adding(1, 1), add = server.Adding(2, 2);
  server.Start({.trace = "T"});
  server.open();
  fill();

  test::NodePeer& terminal = server.Conductor();
  terminal.SendBody(Event('d'));
  terminal.SendBody(Event('g', ByteWriter().U32(5000).U32(6000).U16(1).Take()));
  terminal.SendBody("888i\x07");
  terminal.SendBody(Event('a', "", kTableCode + 1));
  EXPECT_EQ(server.notes(), "a");
  add();
  EXPECT_EQ(server.list(), "1=10,2=20,");

  terminal.SendBody(Event('s'));
  for (const uint32_t number : {1, 2})
    EXPECT_EQ(TableEvent::From(terminal.ReceiveBody().substr(3)).value().number, number);
  EXPECT_THAT(server.Finish().log, HasSubstr("Malformed table event dropped"));
}

// A direct node's program whose memory file is published as the table that a master's changes name.
FileHandle Published_Table(ProgramBuilder& program) {
  program.Header().networkFlags = kDirectNode;
  const FileHandle table = program.MemoryFile("tabla", {Text("id", 1)}, Key("id"));
  table.Storage().attributes = StorageDef::kPublished;
  table.Storage().fileCode = kTableCode;
  return table;
}

// Starts the program, which opens the table, connects to the listener and serves; the test then
// accepts the link and plays its master.
std::unique_ptr<test::RunningProgram> Start_Direct_Node(ProgramBuilder& program,
                                                        const FileHandle& table,
                                                        const test::TcpListener& listener,
                                                        test::Installation& installation) {
  program.Start([&](Code& code) {
    code.Activate(table);
    Connect(code, {"$", fmt::format("127.0.0.1:{}", listener.Port()), "NOCRYPT"});
    Serve(code);
  });
  return installation.Start(program, {.environment = {"no_proxy=*"}});
}

TEST(Replication, TheMasterGivesTheRangeOfNumbersAndIsNotHeardBeforeTheTableStarts) {
  const test::TcpListener listener;
  ProgramBuilder program;
  const FileHandle table = Published_Table(program);
  On_Arrival(program, program.Message(1, {Byte("nada")}),
             [&](Code& code) { Rebuild_Tables(code, [&] { code.Write(table, {"x"}); }); });
  test::Installation installation;
  const auto running = Start_Direct_Node(program, table, listener, installation);
  const test::NodePeer master(listener.Accept(), "ME00");

  master.SendBody(Event('a', "x"));
  master.SendBody(Event('G', ByteWriter().U32(5000).U32(6000).U16(0x4142).Take()));
  master.SendBody(test::Message_Part(1, ""));
  EXPECT_EQ(master.ReceiveBody(), Event('s', std::string(32, '\0')));
  master.SendBody(Event('z'));
  const TableEvent added = TableEvent::From(master.ReceiveBody().substr(3)).value();
  EXPECT_EQ(added.number, 5001u);
  EXPECT_EQ(Node_Word_Of(added.id), 0x4142);
  EXPECT_THAT(running->Log(), Not(HasSubstr("idx not found")));
}

// The two bytes of an applied change's flags word are the marks that its triggers can ask for.
TEST(Replication, TheTriggersOfAnAppliedChangeSeeItsMarks) {
  const test::TcpListener listener;
  ProgramBuilder program;
  const FileHandle table = Published_Table(program);
  const auto mark = [](int selector) { return Builtin(Fn::RecuperarMarca, {selector}); };
  table.AddTrigger(TriggerTime::Before, TriggerOperation::Write, [&](Code& code) {
    code.Print(Join(
        {table["id"], Builtin(Fn::RecuperarMarca), mark(0), mark(1), mark(2), mark(3), mark(4)}));
  });
  On_Arrival(program, program.Message(1, {Byte("nada")}),
             [&](Code& code) { Rebuild_Tables(code, [&] { code.Print("cargada"); }); });
  test::Installation installation;
  const auto running = Start_Direct_Node(program, table, listener, installation);
  const test::NodePeer master(listener.Accept(), "ME00");

  master.SendBody(Event('G', ByteWriter().U32(5000).U32(6000).U16(0x4142).Take()));
  master.SendBody(test::Message_Part(1, ""));
  EXPECT_EQ(master.ReceiveBody(), Event('s', std::string(32, '\0')));
  master.SendBody(Event('z'));
  ASSERT_TRUE(running->WaitForPrinted("cargada"));
  const uint16_t marks = 'M' << 8 | 'a';
  master.SendBody("888" + TableEvent{.kind = TableEventKind::Insert,
                                     .table = kTableCode,
                                     .flags = marks,
                                     .number = 5002,
                                     .data = "y"}
                              .Bytes());
  EXPECT_TRUE(running->WaitForPrinted("yMMaMaa")) << running->Log();
}

}  // namespace
}  // namespace kiv::builder
