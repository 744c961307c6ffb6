// Memory files as programs use them.
#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using test::Printed;
using testing::ElementsAre;

// Fill writes four trades out of key order, and a walk by papel and orden gives x1, x2, x3, y1;
// read the expected output in that order. The members must stay in their order, as each is built
// from the one before.
class MemoryProgram : public testing::Test {
 protected:
  void Fill(Code& code) {
    code.Open(trades);
    code.Write(trades, {"y", 1, 2, 30});
    code.Write(trades, {"x", 1, 10, 100});
    code.Write(trades, {"x", 3, 0, 5});
    code.Write(trades, {"x", 2, -4, -40});
  }

  void PrintAll(Code& code, const Exprs& values) {
    code.ForEachRecord(trades, [&] { code.Print(Join(values)); });
  }

  ProgramBuilder program;
  FileHandle trades =
      program.MemoryFile("operaciones",
                         {Text("papel", 1), Decimal("orden", 1), Decimal("cantidad", 4),
                          Decimal("monto", 4), Decimal("total", 4), Decimal("medio", 4, 1),
                          Text("marca", 1), Int16("fila"), Text("largo", 41)},
                         Key("papel", "orden"));
  ViewHandle onlyX = program.KeyGroup("x", trades.Key(), {"x"});
};

TEST_F(MemoryProgram, GroupsAndTriggersWork) {
  trades.AddTrigger(TriggerTime::Before, TriggerOperation::Write,
                    [&](Code& code) { code.Set(trades["marca"], "t"); });
  program.Start([&](Code& code) {
    Fill(code);
    // Fill has already written x with 2, so this write fails into its handler. The delete then
    // takes that earlier record, leaving 1 and 3.
    code.Write(trades, {"x", 2}, [&] { code.Print("duplicate"); });
    code.Delete(trades, trades.Key().Equal({"x", 2}));
    code.Activate(onlyX);
    code.ForEachRecord(onlyX, [&] { code.Print(Join({trades["orden"], trades["marca"]})); });
  });
  EXPECT_THAT(Printed(program), ElementsAre("duplicate", "1t", "3t"));
}

TEST_F(MemoryProgram, AccumulatesOverTheFileOrAGroup) {
  const Exprs fields = {trades["cantidad"], trades["total"], trades["monto"], trades["medio"]};
  program.Start([&](Code& code) {
    Fill(code);
    code.Activate(onlyX);
    // Totals run in key order: 10, then 10 - 4 = 6, with medio as summed monto over summed
    // cantidad, 60 / 6 = 10. x3 has cantidad 0, shows 0/0 and adds nothing. Over the whole file y
    // gets 6 + 2 = 8 and 90 / 8 = 11.25, held as 11.2.
    Accumulate(code, fields, onlyX);
    code.Deactivate(onlyX);
    PrintAll(code, {trades["total"], "/", trades["medio"]});
    Accumulate(code, fields);
    PrintAll(code, {trades["total"], "/", trades["medio"]});
    // A text in the place of the quantity, and one of 41 characters in the place of the total,
    // each end in the handler.
    Accumulate(code, {trades["papel"], fields[1], fields[2], fields[3]}, {},
               [&] { code.Print("no number"); });
    Accumulate(code, {fields[0], trades["largo"], fields[2], fields[3]}, {},
               [&] { code.Print("too long"); });
  });
  EXPECT_THAT(Printed(program), ElementsAre("10/10", "6/10", "0/0", "0/0", "10/10", "6/10", "0/0",
                                            "8/11.2", "no number", "too long"));
}

TEST_F(MemoryProgram, MarksAndNumbers) {
  program.Start([&](Code& code) {
    Fill(code);
    // With 1, F goes to the last record of each papel and - to the others; with 2, below, a and b
    // alternate.
    code.Emit(Opcode::Demarcate, {trades.Ref(), "F", "-", 1, trades["papel"], trades["marca"]});
    // The step is 1 and the start 32767, so the 16-bit field wraps to -32768 on the second record.
    code.Emit(Opcode::Number, {trades.Ref(), 1, 32767, trades["fila"]});
    PrintAll(code, {trades["marca"], trades["fila"]});
    code.Activate(onlyX);
    code.Emit(Opcode::Demarcate, {onlyX.Ref(), "a", "b", 2, trades["papel"], trades["marca"]});
    // Step 5 from 10 gives 10, 15, 20. The record of y lies outside the group and keeps F and
    // -32766.
    code.Emit(Opcode::Number, {onlyX.Ref(), 5, 10, trades["fila"]});
    code.Deactivate(onlyX);
    PrintAll(code, {trades["marca"], trades["fila"]});
  });
  EXPECT_THAT(Printed(program), ElementsAre("-32767", "--32768", "F-32767", "F-32766", "a10", "b15",
                                            "a20", "F-32766"));
}

TEST_F(MemoryProgram, TakesItsRecordsFromAnArray) {
  const FileHandle names = program.MemoryFile("nombres", {Text("nombre", 4)}, Key("nombre"));
  const Expr array = program.Variable(Text("lista", 4).Array(2).TypeFlags(0x2000));
  program.Start([&](Code& code) {
    code.Set(array[1], "luis");
    code.Set(array[2], "ana");
    code.Open(names);
    code.Write(names, {"old"});
    // The array's values replace what the file held, so old is gone, and the key puts ana before
    // luis.
    Associate(code, names, array);
    code.ForEachRecord(names, [&] { code.Print(names["nombre"]); });
  });
  EXPECT_THAT(Printed(program), ElementsAre("ana", "luis"));
}

TEST_F(MemoryProgram, APersistentFileLeftOpenIsThereInTheNextRun) {
  const FileHandle runs = program.MemoryFile("corridas", {Int16("n")}, Key(AutoNumber("n")));
  runs.Storage().attributes |= StorageDef::kPersistent;
  // Nothing closes the file here, so the end of the run must save it. Both runs share one
  // installation, and the second adds 2 to the 1 it finds.
  program.Start([&](Code& code) {
    code.Open(runs);
    code.Write(runs, {0});
    code.ForEachRecord(runs, [&] { code.Print(runs["n"]); });
  });
  test::Installation installation;
  EXPECT_THAT(installation.Run(program).printed, ElementsAre("1"));
  EXPECT_THAT(installation.Run(program).printed, ElementsAre("1", "2"));
  EXPECT_TRUE(fs::exists(installation / "persistentes_s/corridas"));
}

}  // namespace
}  // namespace kiv::builder
