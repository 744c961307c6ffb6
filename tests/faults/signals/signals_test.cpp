// A program asked to end by a signal ends as it does by itself: what it wrote is committed, its
// closing phases run, and it exits with 128 plus the signal's number.
#include <gmock/gmock.h>
#include <csignal>

#include "builder/forms.h"
#include "faults/signals/exit_code.h"
#include "faults/sorted_group.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using test::Exit_Code_Of;
using test::Wait_Until;
using testing::ElementsAre;

int Last_Count(const std::vector<std::string>& printed) {
  int count = 0;
  for (const std::string& line : printed) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line.front())))
      count = std::stoi(line);
  }
  return count;
}

// A program with a keyed file and a persistent memory file, whose closing phase prints how many
// records it wrote to each. The count is kept for the next run.
class Writer {
 public:
  Writer() {
    memory.Storage().attributes |= StorageDef::kPersistent;
    program.Persist({written});
    program.StartObject().On(Phase::EndSession, [&](Code& code) {
      code.Print(Join({"fin ", written}));
    });
  }

  // Writes numbered records without end, and prints every tenth number once it is written.
  void WriteForever() {
    program.Start([&](Code& code) {
      code.Print(Join({"inicio ", written}));
      code.Open(notes);
      code.Open(memory);
      code.Set(written, 0);
      code.While(written >= 0, [&] {
        code.Write(notes, {written + 1});
        code.Write(memory, {written + 1});
        code.Increment(written);
        code.If(written % 10 == 0, [&] { code.Print(written); });
      });
    });
  }

  ProgramBuilder program;
  const Expr written = program.Variable(Int32("escritos"));
  const FileHandle notes = program.KeyedFile("apuntes", {Decimal("numero", 9)}, Key("numero"));
  const FileHandle memory = program.MemoryFile("memoria", {Decimal("numero", 9)}, Key("numero"));
};

// What a later run finds: the count that was kept, then for each file any gap in the numbers and
// how many there are.
std::vector<std::string> Examine(test::Installation& installation) {
  ProgramBuilder reader;
  const Expr written = reader.Variable(Int32("escritos"));
  reader.Persist({written});
  const FileHandle notes = reader.KeyedFile("apuntes", {Decimal("numero", 9)}, Key("numero"));
  const FileHandle memory = reader.MemoryFile("memoria", {Decimal("numero", 9)}, Key("numero"));
  memory.Storage().attributes |= StorageDef::kPersistent;
  const Expr expected = reader.Variable(Int32("esperado"));
  reader.Start([&](Code& code) {
    code.Print(Join({"guardado ", written}));
    for (const FileHandle& file : {notes, memory}) {
      code.Open(file);
      code.Set(expected, 0);
      code.ForEachRecord(file, [&] {
        code.Increment(expected);
        code.If(file["numero"] != expected, [&] { code.Print(Join({"hueco ", expected})); });
      });
      code.Print(Join({"hay ", expected}));
    }
  });
  return installation.Run(reader).printed;
}

int Count_In(const std::string& line) { return std::stoi(line.substr(line.find(' ') + 1)); }

struct Case {
  int signal;
  const char* name;
};

class EndSignal : public testing::TestWithParam<Case> {};

TEST_P(EndSignal, CommitsEveryCountedRecordRunsTheClosingPhaseAndExitsWith128PlusIt) {
  const int signal = GetParam().signal;
  Writer writer;
  writer.WriteForever();
  test::Installation installation;
  auto running = installation.Start(writer.program);
  ASSERT_TRUE(running->WaitForPrinted("500")) << running->Log();
  running->Handle().Signal(signal);
  EXPECT_EQ(Exit_Code_Of(running->Handle()), 128 + signal);
  const test::RunResult result = running->Finish();

  // Every record that it counted is there in both files, with nothing between. The end may come
  // between a write and the count that follows it, so one more record may be there.
  const std::vector<std::string> found = Examine(installation);
  ASSERT_EQ(found.size(), 3u) << testing::PrintToString(found);
  ASSERT_TRUE(result.printed.back().starts_with("fin ")) << result.log;
  const int closingCount = Count_In(result.printed.back());
  EXPECT_GE(closingCount, Last_Count(result.printed));
  for (const std::string& stored : {found[1], found[2]}) {
    EXPECT_THAT(Count_In(stored), testing::AnyOf(closingCount, closingCount + 1)) << stored;
  }
  // The count was kept as at any end.
  EXPECT_EQ(found[0], fmt::format("guardado {}", closingCount));
}

INSTANTIATE_TEST_SUITE_P(Kiv, EndSignal,
                         testing::Values(Case{SIGTERM, "Term"}, Case{SIGINT, "Int"},
                                         Case{SIGHUP, "Hup"}),
                         [](const auto& info) { return info.param.name; });

TEST(EndSignalKiv, ASecondSignalDuringTheEndEndsAtOnce) {
  ProgramBuilder program;
  const Expr turns = program.Variable(Int32("vueltas"));
  program.StartObject().On(Phase::EndSession, [&](Code& code) {
    code.Print("cerrando");
    code.While(turns >= 0, [&] { code.Increment(turns); });
  });
  program.Start([&](Code& code) {
    code.Print("listo");
    code.While(turns >= 0, [&] { code.Set(turns, 1); });
  });
  test::Installation installation;
  auto running = installation.Start(program);
  ASSERT_TRUE(running->WaitForPrinted("listo"));
  running->Handle().Signal(SIGTERM);
  ASSERT_TRUE(running->WaitForPrinted("cerrando")) << running->Log();
  running->Handle().Signal(SIGINT);
  EXPECT_EQ(Exit_Code_Of(running->Handle()), 128 + SIGINT);
}

// With a window open the program waits in the toolkit's loop, which the signal must wake.
TEST(EndSignalKiv, EndsAProgramThatWaitsOnItsWindow) {
  Writer writer;
  Form(writer.program, "principal", "Apuntes").OpenAtStart();
  ProgramBuilder& program = writer.program;
  program.Start([&](Code& code) {
    code.Open(writer.notes);
    code.Write(writer.notes, {1});
    code.Open(writer.memory);
    code.Write(writer.memory, {1});
    code.Set(writer.written, 1);
    code.Print("abierto");
  });
  test::Installation installation;
  auto running = installation.Start(program, {.windows = true});
  ASSERT_TRUE(running->WaitForPrinted("abierto")) << running->Log();
  running->Handle().Signal(SIGTERM);
  EXPECT_EQ(Exit_Code_Of(running->Handle()), 128 + SIGTERM);
  EXPECT_THAT(running->Finish().printed, testing::Contains("fin 1"));
  EXPECT_THAT(Examine(installation), ElementsAre("guardado 1", "hay 1", "hay 1"));
}

// A box that asks the user waits in a loop of its own, which the signal must end as well: nobody
// may be there to answer it at a log-out or a service stop.
TEST(EndSignalKiv, EndsAProgramThatWaitsOnABox) {
  Writer writer;
  auto form = Form(writer.program, "principal", "Apuntes").OpenAtStart();
  ProgramBuilder& program = writer.program;
  program.Start([&](Code& code) {
    code.Open(writer.notes);
    code.Write(writer.notes, {1});
    code.Open(writer.memory);
    code.Write(writer.memory, {1});
    code.Set(writer.written, 1);
  });
  // Division by zero, taken as severe: a box asks whether to go on.
  After(form, Phase::Display, [&](Code& code) {
    code.OnError(3096, 3096, 4);
    code.Set(writer.written, writer.written / Expr(0));
    code.Print("sigue");
  });
  test::Installation installation;
  auto running = installation.Start(program, {.windows = true});
  // The question is logged just before its box opens; nothing between looks at the signal.
  ASSERT_TRUE(Wait_Until([&] {
    return running->Log().find("Division by zero") != std::string::npos;
  })) << running->Log();
  running->Handle().Signal(SIGTERM);
  EXPECT_EQ(Exit_Code_Of(running->Handle()), 128 + SIGTERM);
  const test::RunResult result = running->Finish();
  const std::vector<std::string>& printed = result.printed;
  EXPECT_EQ(result.errors, "");
  EXPECT_THAT(printed, testing::Contains("fin 1"));
  EXPECT_THAT(Examine(installation), ElementsAre("guardado 1", "hay 1", "hay 1"));
}

// A group keeps its records in a work folder of the temporary directory, which goes at the end.
TEST(EndSignalKiv, RemovesTheWorkFolderOfAGroup) {
  ProgramBuilder program;
  Hold_A_Sorted_Group(program);
  ASSERT_THAT(Group_Work_Folders(), testing::IsEmpty());
  test::Installation installation;
  auto running = installation.Start(program);
  ASSERT_TRUE(running->WaitForPrinted("listo")) << running->Log();
  ASSERT_EQ(Group_Work_Folders().size(), 1U);
  running->Handle().Signal(SIGTERM);
  EXPECT_EQ(Exit_Code_Of(running->Handle()), 128 + SIGTERM);
  EXPECT_THAT(Group_Work_Folders(), testing::IsEmpty());
}

}  // namespace
}  // namespace kiv::builder
