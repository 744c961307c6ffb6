// What forms, reports and built-ins call, on a program loaded into the test's own process.
#include "qz/interpreter/bound_files.h"

#include <gmock/gmock.h>

#include "db/support/record_files.h"
#include "db/triggers.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/lookup.h"
#include "qz/interpreter/record_files.h"
#include "qz/interpreter/statements/core_statements.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using testing::ElementsAre;

// Loading writes the program out, so triggers and clauses are added before Load is called. DDIR
// must point at the installation and the statements must be installed before the startup, which
// reads the command line's program.
class LoadedProgram : public testing::Test {
 protected:
  void Load() {
    program.Start([](Code&) {});
    program.WriteTo(installation.Directory());
    test::Set_Variable("DDIR", installation.Directory().string());
    Install_Core_Statements();
    Install_Record_Files();
    Apply_Command_Line({program.Name()});
    ASSERT_TRUE(Runtime_Startup());
  }

  void TearDown() override { Runtime_Shutdown(); }

  // Binds the container to the fixture's file and view; a plain ObjectDef has neither, and
  // Append_Bound answers FileWithoutView for it.
  ObjectDef BoundContainer() const {
    ObjectDef object;
    object.container.boundFile = names.file;
    object.container.boundView = names.view;
    return object;
  }

  test::Installation installation;
  ProgramBuilder program;
  FileHandle file = program.KeyedFile("nombres", {Text("nombre", 8), Text("plaza", 4)},
                                      Key("nombre"), Key("plaza").Duplicates());
  test::Records names{file};
};

TEST_F(LoadedProgram, ContainersShareABoundFileAndEachClosesOnlyItsOwnReference) {
  file.AddTrigger(TriggerTime::After, TriggerOperation::Clear,
                  [&](Code& code) { code.Set(file["nombre"], "inicial"); });
  Load();
  ObjectDef first = BoundContainer();
  ObjectDef second = BoundContainer();
  EXPECT_EQ(Clear_Bound_Record(first), FileNotOpen);
  EXPECT_EQ(Append_Bound(ObjectDef()), FileWithoutView);

  ASSERT_TRUE(Open_Bound_File(first));
  ASSERT_EQ(Clear_Bound_Record(first), None);
  ASSERT_EQ(Append_Bound(first), None);
  names.Set({"a medias"});
  // Opening a second container replaces the record that both share, so the half-typed one is saved
  // first and put back afterwards.
  const SavedSlot slot = Save_Bound_Record(first);
  ASSERT_TRUE(Open_Bound_File(second));
  EXPECT_EQ(names.Field(), "inicial");
  Restore_Bound_Record(first, slot);
  EXPECT_EQ(names.Field(), "a medias");

  Close_Bound_File(second);
  // The second close of the same container must not give up the reference that the first one still
  // holds.
  Close_Bound_File(second);
  EXPECT_FALSE(Bound_File_Empty(first));
  Close_Bound_File(first);
  EXPECT_EQ(Open_Count(names.file, names.view), 0);
}

// The trigger rewrites the record, the rewrite tells the listener, and the listener runs the
// trigger again, one level deeper each time.
TEST_F(LoadedProgram, TriggersThatSetEachOtherOffStopAtFourDeep) {
  file.AddTrigger(TriggerTime::Before, TriggerOperation::Write,
                  [&](Code& code) { code.Rewrite(file); });
  Load();
  ASSERT_EQ(names.Open(), None);
  names.Fill({"uno"});

  int nesting = 0;
  std::vector<bool> answers;
  const auto runTrigger = [&] {
    // An answer is stored once its call returns, so the deepest comes first: the fifth call is
    // refused with false, and the four around it then return true. The counter is back at 0 when
    // all have returned.
    answers.push_back(
        Run_File_Trigger(names.file, 1, TriggerTime::Before, TriggerOperation::Write, &nesting));
  };
  const RecordListening listening =
      Listen_To_Record_Changes(ListenerRank::Grids, [&](const RecordChange&) { runTrigger(); });
  runTrigger();
  EXPECT_THAT(answers, ElementsAre(false, true, true, true, true));
  EXPECT_EQ(nesting, 0);
}

TEST_F(LoadedProgram, ARangeGoesOnInTheOrderOfItsClause) {
  // In plaza order the records are LON, NY and SCL. The clause starts at M, which leaves NY and
  // SCL, so c comes before a.
  const CodeRef clause = program.Assemble({Clause(file.Ref(), file.Key("plaza").AtLeast({"M"}))});
  Load();
  ASSERT_EQ(names.Open(), None);
  for (const auto& record : {test::Texts{"a", "SCL"}, {"b", "LON"}, {"c", "NY"}})
    ASSERT_EQ(names.Append(record), None);

  test::Texts range;
  for (auto read = Position_And_Reread;; read = Position_And_Reread_Range) {
    // Each read takes the clause from its beginning, so the cursor is made anew in every round.
    CodeCursor code(clause);
    if (Failed(read(code))) break;
    range.push_back(names.Field());
  }
  EXPECT_THAT(range, ElementsAre("c", "a"));
}

}  // namespace
}  // namespace kiv::builder
