// A sequential file on a disk that fails some of its calls, or on a share that answers them oddly:
// what a statement is told is what the file holds, now and at the next open.
#include <gmock/gmock.h>

#include <functional>

#include "builder/file_statements.h"
#include "faults/sequential/list_file.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr std::string_view kFive = "AAAABBBBCCCCDDDDEEEE";

FileHandle Declare(ProgramBuilder& program) {
  return program.SequentialFile("lista", {Text("nombre", 4)});
}

class FailingDisk : public testing::Test {
 protected:
  void SetUp() override { fs::current_path(installation.Directory()); }

  // What the file holds once the next program has opened it, which settles what a failure left.
  std::string Opened_Again() {
    ProgramBuilder reader("abre");
    Open_And_Close_The_List(reader, Declare);
    const test::RunResult result = installation.Run(reader);
    EXPECT_EQ(result.exitCode, 0) << result.log;
    return test::Read_File("lista");
  }

  // Writes A to E in the file, and has `program` open it, read record 2 and go on with `then`.
  static void From_Record_Two(ProgramBuilder& program,
                              const std::function<void(Code&, const FileHandle&)>& then) {
    test::Write_File("lista", kFive);
    const FileHandle file = Declare(program);
    program.Start([&](Code& code) {
      code.Open(file);
      code.Read(file, Numbered(2));
      then(code, file);
    });
  }

  test::Installation installation;
};

// A program inserts before record 2, or deletes it, and tries once more when it is told that the
// statement failed, as an error invites: the file holds the change as many times as it was told
// done, whichever call of the disk failed.
TEST_F(FailingDisk, AFailedInsertOrDeleteIsNotMade) {
  // And whether the insert, and the delete, is told done at its first try or at its second.
  const struct {
    std::string_view name;
    std::vector<std::string> environment;
    bool insertTold;
    bool deleteTold;
  } faults[] = {
      // An insert needs no truncate: it writes the file to its new end.
      {"every truncate of the file", test::Failing_Truncates("lista"), true, false},
      {"the file's first sync", test::Sync_Failing_Once("lista"), true, true},
      {"every sync of the file", test::Failing_Syncs("lista"), false, false},
      {"the journal's sync", test::Sync_Failing_Once("lista-journal"), true, true},
  };
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  for (const bool inserts : {true, false}) {
    for (const auto& fault : faults) {
      SCOPED_TRACE(fmt::format("{} with {} failing", inserts ? "insert" : "delete", fault.name));
      test::Write_File("lista", kFive);
      ProgramBuilder program;
      const FileHandle file = Declare(program);
      const Expr attempt = program.Variable(Int32("intento"));
      const Expr done = program.Variable(Int32("hecho"));
      program.Start([&](Code& code) {
        code.Open(file);
        code.For(attempt, 1, 2, [&] {
          code.Set(done, 1);
          const Block failed = [&] {
            code.Set(done, 0);
            code.Print(Join({"fallo: ", last}));
          };
          code.Read(file, Numbered(2), failed);
          code.If(done == 1, [&] {
            if (inserts) {
              code.Write(file, {"NUEV"}, failed);
            } else {
              code.Delete(file, {}, failed);
            }
          });
          code.If(done == 1, [&] {
            code.Print("hecho");
            code.Break();
          });
        });
        code.Close(file, [&] { code.Print(Join({"cierre: ", last})); });
      });
      const test::RunResult result = installation.Run(program, {.environment = fault.environment});
      ASSERT_EQ(result.exitCode, 0) << result.log;

      const bool told = std::ranges::count(result.printed, "hecho") == 1;
      EXPECT_EQ(told, inserts ? fault.insertTold : fault.deleteTold) << result.log;
      const std::string changed = inserts ? "AAAANUEVBBBBCCCCDDDDEEEE" : "AAAACCCCDDDDEEEE";
      EXPECT_EQ(Opened_Again(), told ? changed : std::string(kFive)) << result.log;
      EXPECT_FALSE(fs::exists("lista-journal"));
      // Every failure names the file and the system's number of its cause.
      for (const std::string& line : result.printed) {
        if (line.starts_with("fallo: ")) {
          EXPECT_THAT(line, HasSubstr("[lista, ")) << result.log;
        }
      }
    }
  }
}

// A change that is whole on the disk is told done, even where its journal cannot then be removed,
// or its removal cannot be synced, and the log says so. The journal that stays, or that a power cut
// brings back, is finished again over the file as it is, which changes nothing.
TEST_F(FailingDisk, AWholeChangeIsToldDoneWhateverBecomesOfItsJournal) {
  const struct {
    std::string_view name;
    std::vector<std::string> environment;
    std::string_view logged;
  } faults[] = {
      {"the journal's removal", test::Removal_Failing_Once("lista-journal"),
       "lista: its records have been moved, but the journal could not be removed for good (system "
       "error 1117)"},
      // The next sync after the file's is that of the folder, once the journal has gone.
      {"the sync of the folder after the removal",
       test::Joined(test::Sync_Failing_Once_After("lista"),
                    test::Unsynced_Removals("lista-journal")),
       "lista-journal has been removed, but its folder could not be synced (system error 1117)"},
  };
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  for (const bool inserts : {true, false}) {
    for (const auto& fault : faults) {
      SCOPED_TRACE(fmt::format("{} with {} failing", inserts ? "insert" : "delete", fault.name));
      ProgramBuilder program;
      From_Record_Two(program, [&](Code& code, const FileHandle& file) {
        const Block failed = [&] { code.Print(Join({"fallo: ", last})); };
        if (inserts) {
          code.Write(file, {"NUEV"}, failed);
        } else {
          code.Delete(file, {}, failed);
        }
        code.Close(file, [&] { code.Print(Join({"cierre: ", last})); });
        code.Print("fin");
      });
      const test::RunResult result = installation.Run(program, {.environment = fault.environment});
      ASSERT_EQ(result.exitCode, 0) << result.log;
      EXPECT_THAT(result.printed, ElementsAre("fin")) << result.log;
      EXPECT_THAT(result.log, HasSubstr(fault.logged));

      // What a power cut may bring back of a removal whose folder was not synced.
      if (fs::exists("lista-journal.unsynced"))
        fs::rename("lista-journal.unsynced", "lista-journal");
      EXPECT_TRUE(fs::exists("lista-journal"));
      const std::string changed = inserts ? "AAAANUEVBBBBCCCCDDDDEEEE" : "AAAACCCCDDDDEEEE";
      EXPECT_EQ(Opened_Again(), changed);
      EXPECT_FALSE(fs::exists("lista-journal"));
    }
  }
}

// Where the first sync after the move fails, the file is put back, and the change made again is
// made once: A to E, delete record 2, told failed, tried again gives A C D E.
TEST_F(FailingDisk, AChangeWhoseSyncFailedIsPutBackAndSaysSo) {
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  ProgramBuilder program;
  From_Record_Two(program, [&](Code& code, const FileHandle& file) {
    code.Delete(file, {}, [&] { code.Print(Join({"fallo: ", last})); });
    code.Read(file, Numbered(2));
    code.Delete(file);
    code.Print("hecho");
    code.Close(file);
  });
  const test::RunResult result =
      installation.Run(program, {.environment = test::Sync_Failing_Once("lista")});
  ASSERT_EQ(result.exitCode, 0) << result.log;
  EXPECT_THAT(result.printed, ElementsAre(AllOf(StartsWith("fallo: "), HasSubstr("(537)"),
                                                HasSubstr("[lista, 1117]")),
                                          "hecho"));
  EXPECT_THAT(result.log, HasSubstr("lista: an insert or delete failed (system error 1117), and "
                                    "the file has been put back as it was"));
  EXPECT_EQ(test::Read_File("lista"), "AAAACCCCDDDDEEEE");
  EXPECT_FALSE(fs::exists("lista-journal"));
}

// A group that puts its members last writes the file's new order through the journal as an insert
// does: where the file's sync fails, the end of the group fails, and the file keeps its order.
TEST_F(FailingDisk, AGroupsNewOrderThatFailsIsNotMade) {
  test::Write_File("lista", kFive);
  ProgramBuilder program;
  const FileHandle file = Declare(program);
  const ViewHandle chosen = program.SelectionGroup(
      "elegidos", file, file["nombre"] == "BBBB" || file["nombre"] == "DDDD");
  program.Start([&](Code& code) {
    code.OnError(500, 599, 2);  // warn, and go on
    code.Open(file);
    code.Activate(chosen);
    code.Deactivate(chosen);
    code.Close(file);
    code.Print("fin");
  });
  const test::RunResult result =
      installation.Run(program, {.environment = test::Sync_Failing_Once("lista")});
  ASSERT_EQ(result.exitCode, 0) << result.log;
  EXPECT_THAT(result.log, HasSubstr("The record could not be written [lista, 1117]"));
  EXPECT_THAT(result.log, HasSubstr("the file has been put back as it was"));
  EXPECT_EQ(Opened_Again(), kFive);

  // Without the failure, the same program puts them last.
  ASSERT_EQ(installation.Run(program).exitCode, 0);
  EXPECT_EQ(test::Read_File("lista"), "AAAACCCCEEEEBBBBDDDD");
}

// Where the file can be neither changed nor put back, the program is told so, and the file refuses
// every use until an open has put it back.
TEST_F(FailingDisk, AChangeThatCanBeNeitherMadeNorPutBackRefusesTheFileUntilItIsOpenedAgain) {
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  ProgramBuilder program;
  From_Record_Two(program, [&](Code& code, const FileHandle& file) {
    code.Write(file, {"NUEV"}, [&] { code.Print(Join({"insercion: ", last})); });
    code.Read(file, Numbered(1), [&] { code.Print(Join({"lectura: ", last})); });
    code.Close(file, [&] { code.Print(Join({"cierre: ", last})); });
  });
  // Every sync of the file fails, that of the change and that of its putting back.
  const test::RunResult result =
      installation.Run(program, {.environment = test::Failing_Syncs("lista")});
  ASSERT_EQ(result.exitCode, 0) << result.log;
  EXPECT_THAT(
      result.printed,
      ElementsAre(AllOf(StartsWith("insercion: "), HasSubstr("(536)"), HasSubstr("[lista, 6818]")),
                  AllOf(StartsWith("lectura: "), HasSubstr("(517)"), HasSubstr("[lista, 6818]")),
                  AllOf(StartsWith("cierre: "), HasSubstr("(513)"), HasSubstr("[lista, 6818]"))));
  EXPECT_THAT(result.log,
              HasSubstr("lista: an insert or delete failed (system error 1117), and the file could "
                        "not be put back either (system error 1117): it is refused until it is "
                        "opened again, which puts it back"));

  ProgramBuilder reader("lee");
  Open_And_Close_The_List(reader, Declare, [](Code& code, const FileHandle& read) {
    code.Read(read, Numbered(2));
    code.Print(read["nombre"]);
  });
  const test::RunResult next = installation.Run(reader);
  EXPECT_THAT(next.printed, ElementsAre("BBBB")) << next.log;
  EXPECT_THAT(next.log, HasSubstr("lista: an insert or delete that failed has been put back"));
  EXPECT_EQ(test::Read_File("lista"), kFive);
  EXPECT_FALSE(fs::exists("lista-journal"));
}

// On Linux the pages whose write-back failed may be marked clean and dropped, so a second sync that
// succeeds proves nothing of them: every later flush and the close say that they failed.
TEST_F(FailingDisk, AFailedSyncFailsEveryLaterFlushAndTheClose) {
  test::Write_File("lista", "");
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  ProgramBuilder program;
  const FileHandle file = Declare(program);
  const Expr flush = program.Variable(Int32("flush"));
  program.Start([&](Code& code) {
    code.Open(file);
    for (const char* name : {"AAAA", "BBBB", "CCCC"}) code.Write(file, {name});
    code.For(flush, 1, 2, [&] {
      Flush_Files(code, [&] { code.Print(Join({"FLUSH ", flush, " FAILED: ", last})); });
    });
    code.Close(file, [&] { code.Print(Join({"CLOSE FAILED: ", last})); });
    // Opened again, the file starts anew.
    code.Open(file);
    code.Write(file, {"DDDD"});
    Flush_Files(code, [&] { code.Print(Join({"FLUSH 3 FAILED: ", last})); });
    code.Close(file);
    code.Print("fin");
  });
  const test::RunResult result =
      installation.Run(program, {.environment = test::Sync_Failing_Once("lista")});
  ASSERT_EQ(result.exitCode, 0) << result.log;
  EXPECT_THAT(
      result.printed,
      ElementsAre(
          AllOf(StartsWith("FLUSH 1 FAILED: "), HasSubstr("(517)"), HasSubstr("[lista, 1117]")),
          AllOf(StartsWith("FLUSH 2 FAILED: "), HasSubstr("(517)"), HasSubstr("[lista, 1117]")),
          AllOf(StartsWith("CLOSE FAILED: "), HasSubstr("(513)"), HasSubstr("[lista, 1117]")),
          "fin"));
  EXPECT_THAT(result.log, HasSubstr("lista: a sync of the file failed (system error 1117)"));
}

// Two mounts of one folder, on a share that answers fstat by name: the file that a program holds
// open is renamed or erased through the other, and fstat of it fails while writes to it go on. The
// program is told, and writes nothing over the records that the file holds.
TEST_F(FailingDisk, AFileWhoseStateCannotBeReadIsTakenAsMoved) {
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  for (const bool erases : {false, true}) {
    SCOPED_TRACE(erases ? "erased" : "renamed");
    fs::remove("sigue");
    test::Write_File("lista", "AAAABBBBCCCC");
    ProgramBuilder program;
    const FileHandle file = Declare(program);
    program.Start([&](Code& code) {
      code.Open(file);
      code.Print("abierto");
      code.While(Builtin(Fn::ExisteArchivo, {"sigue"}) == 0, [&] { code.Pause(Number("0.01")); });
      code.Read(file, Last(), [&] { code.Print(Join({"lectura: ", last})); });
      for (const char* name : {"NUEV", "OTRO"})
        code.Write(file, {name}, [&] { code.Print(Join({"escritura: ", last})); });
      code.Close(file);
      code.Print("fin");
    });
    const auto running =
        installation.Start(program, {.environment = test::Nameless_Fstat("lista")});
    ASSERT_TRUE(running->WaitForPrinted("abierto")) << running->Log();
    // The other machine keeps a hard link, as its backup does, so the records can be read after.
    fs::create_hard_link("lista", "copia");
    if (erases) {
      fs::remove("lista");
    } else {
      fs::rename("lista", "movida");
    }
    test::Write_File("sigue", "");
    const test::RunResult result = running->Finish();
    ASSERT_EQ(result.exitCode, 0) << result.log;

    EXPECT_EQ(result.printed.size(), 5U) << result.log;
    EXPECT_THAT(std::vector(result.printed.begin() + 1, result.printed.end() - 1),
                Each(AllOf(HasSubstr("(517)"), HasSubstr("[lista, 2]"))));
    EXPECT_THAT(result.log, HasSubstr("cannot be read (system error 2)"));
    EXPECT_EQ(test::Read_File("copia"), "AAAABBBBCCCC");
    fs::remove("copia");
    if (!erases) fs::remove("movida");
  }
}

}  // namespace
}  // namespace kiv::builder
