/*
 * Builds small programs out of record statements, runs them, and checks what they print or log.
 * The lambda given to Start only emits code; the statements take effect when the program runs, so
 * an expected list is the trace of that run. The tests share a keyed file, filled by WriteBonds,
 * and a sequential one. The order expected depends on the view: primary key, duplicate key,
 * selection group or order of writing.
 */
#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using test::Printed;
using testing::ElementsAre;
using testing::HasSubstr;

class RecordStatements : public testing::Test {
 protected:
  // CL01 goes last, so it is the current record afterwards, yet it sorts first by isin: CL01,
  // CL02, US01. Within SCL, CL02 comes before CL01, as it was written earlier.
  void WriteBonds(Code& code) {
    code.Open(bonds);
    code.Write(bonds, {"CL02", "SCL", 7});
    code.Write(bonds, {"US01", "NY", 5});
    code.Write(bonds, {"CL01", "SCL", 9});
  }

  static void List(Code& code, const ViewHandle& view) {
    code.ForEachRecord(view, [&] { code.Print(view.Field(1)); });
  }

  ProgramBuilder program;
  FileHandle bonds =
      program.KeyedFile("bonos", {Text("isin", 12), Text("plaza", 4), Int32("cantidad")},
                        Key("isin"), Key("plaza").Duplicates());
  FileHandle lines = program.SequentialFile("lineas", {Text("texto", 2)});
};

TEST_F(RecordStatements, ReadRewriteAndDeleteByKey) {
  program.Start([&](Code& code) {
    WriteBonds(code);
    code.Read(bonds, bonds.Key().Equal({"CL02"}));
    code.Print(bonds["cantidad"]);
    code.Read(bonds, bonds.Key().Equal({"none"}), [&] { code.Print("missing"); });
    code.Write(bonds, {"CL02"}, [&] { code.Print("duplicate"); });

    // The record found takes the fields as they were before the lookup.
    code.Set(bonds["isin"], "US02");
    // NY finds US01, which becomes US02 with plaza SCL: that SCL is still in the fields from the
    // CL02 read above.
    code.Rewrite(bonds, bonds.Key("plaza").Equal({"NY"}));
    code.Delete(bonds, bonds.Key().Equal({"CL01"}));
    code.ForEachRecord(bonds, [&] {
      code.Print(bonds["isin"]);
      code.Print(bonds["plaza"]);
    });
  });
  EXPECT_THAT(Printed(program),
              ElementsAre("7", "missing", "duplicate", "CL02", "SCL", "US02", "SCL"));
}

TEST_F(RecordStatements, AFailureWithoutABranchIsRaisedAndNamesTheFile) {
  program.Start([&](Code& code) {
    WriteBonds(code);
    code.Write(bonds, {"CL01"});
    code.Print("not reached");
  });
  const test::RunResult result = test::Run(program);
  EXPECT_THAT(result.printed, ElementsAre());
  EXPECT_THAT(result.log, HasSubstr("could not be written [bonos, 2]"));
}

TEST_F(RecordStatements, AWriteClearsFromItsClearingFieldAndARewriteDoesNot) {
  program.Start([&](Code& code) {
    WriteBonds(code);
    code.EmitBranching(Opcode::Rewrite, {bonds["plaza"], U8(0), Clause(bonds.Ref(), Current())});
    code.Set(bonds["isin"], "AR01");
    // The current record is CL01, SCL, 9. Clearing starts at plaza, so AR01 is stored with a
    // cantidad of 0, while CL01 kept its 9 through the Rewrite above.
    code.EmitBranching(Opcode::Write, {bonds["plaza"], U8(8), "x", Clause(bonds.Ref(), Current())});
    code.Emit(Opcode::CancelTransaction);
    code.ForEachRecord(bonds, [&] { code.Print(bonds["cantidad"]); });
  });
  EXPECT_THAT(Printed(program), ElementsAre("0", "9", "7", "5"));
}

TEST_F(RecordStatements, ASavedCursorFindsItsRecordAgain) {
  const Expr cursor = program.Variable(Position("cursor"));
  program.Start([&](Code& code) {
    // The file is not open yet, so the branch runs. The second save holds CL01, the last record
    // written.
    code.SavePosition(bonds, cursor, [&] { code.Print("closed"); });
    WriteBonds(code);
    code.SavePosition(bonds, cursor);
    code.Read(bonds, Last());
    code.Read(bonds, AtPosition(cursor));
    code.Print(bonds["isin"]);
  });
  EXPECT_THAT(Printed(program), ElementsAre("closed", "CL01"));
}

TEST_F(RecordStatements, ALoopVisitsEveryRecordOnceWhileItsBodyDeletesAndInserts) {
  program.Start([&](Code& code) {
    code.Open(lines);
    List(code, lines);
    for (const char* text : {"aa", "bb", "cc", "dd"}) code.Write(lines, {text});
    code.ForEachRecord(lines, [&] {
      code.Print(lines["texto"]);
      // The write does not move the loop: dd still follows cc. Then xx, added during the loop,
      // gets its turn and is deleted, which leaves cc for the List below.
      code.If(
          lines["texto"] == "cc", [&] { code.Write(lines, {"xx"}); }, [&] { code.Delete(lines); });
    });
    List(code, lines);

    WriteBonds(code);
    code.ForEachRecord(bonds, [&] {
      code.Print(bonds["isin"]);
      code.Delete(bonds);
    });
    List(code, bonds);
  });
  EXPECT_THAT(Printed(program),
              ElementsAre("aa", "bb", "cc", "dd", "xx", "cc", "CL01", "CL02", "US01"));
}

TEST_F(RecordStatements, LoopsNestOverOneViewAndMayBeLeftByAJump) {
  program.Start([&](Code& code) {
    WriteBonds(code);
    code.ForEachRecord(bonds, [&] {
      code.Print(bonds["isin"]);
      // Each inner loop passes CL01 and is left at CL02, whose cantidad is 7. The outer loop still
      // goes on from its own record.
      code.ForEachRecord(bonds, [&] { code.If(bonds["cantidad"] == 7, [&] { code.Break(); }); });
    });
    For_Each_Selected(code, 801, [&] { code.Print("no such control"); });
  });
  EXPECT_THAT(Printed(program), ElementsAre("CL01", "CL02", "US01"));
}

TEST_F(RecordStatements, GroupsRunTheirExpressions) {
  const Expr place = program.Variable(Text("lugar", 4));
  const ViewHandle local = program.KeyGroup("locales", bonds.Key("plaza"), {place});
  const ViewHandle small =
      program.SelectionGroup("chicos", bonds, bonds["cantidad"] < 8, {"cantidad"});
  program.Start([&](Code& code) {
    WriteBonds(code);
    code.Set(place, "SCL");
    code.Activate(local);
    List(code, local);
    code.Activate(small);
    // The group is already active: CL03 with 6 joins it, while CL04 with 20 fails the condition.
    // The list runs by cantidad: US01 5, CL03 6, CL02 7.
    code.Write(small, {"CL03", "SCL", 6});
    code.Write(bonds, {"CL04", "SCL", 20});
    List(code, small);
  });
  EXPECT_THAT(Printed(program), ElementsAre("CL02", "CL01", "US01", "CL03", "CL02"));
}

}  // namespace
}  // namespace kiv::builder
