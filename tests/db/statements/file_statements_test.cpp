/*
 * Runs whole programs in an installation of their own and judges them by what they print, log and
 * leave on disk. Each test builds its statements through Start and then either runs the program to
 * its end or starts it and waits for a printed word, so that the files can be looked at while it
 * is still running. Where stored records matter, a second program reads them, because it sees just
 * what the first has let go to the files.
 */
#include "builder/file_statements.h"

#include <gmock/gmock.h>

#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using test::Printed;
using test::Read_File;
using test::Write_File;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class FileStatements : public testing::Test {
 protected:
  // Another program, which prints the names in the installation's keyed file.
  std::vector<std::string> StoredNames(const char* fileName = "nombres") {
    // The reader has a name and a file declaration of its own, so it can run beside the program
    // under test.
    ProgramBuilder reader("lector");
    const FileHandle file = reader.KeyedFile(fileName, {Text("nombre", 8)}, Key("nombre"));
    reader.Start([&](Code& code) {
      code.Open(file);
      code.ForEachRecord(file, [&] { code.Print(file["nombre"]); });
    });
    return installation.Run(reader).printed;
  }

  test::Installation installation;
  ProgramBuilder program;
  FileHandle names = program.KeyedFile("nombres", {Text("nombre", 8)}, Key("nombre"));
  FileHandle lines = program.SequentialFile("datos\\lineas", {Text("texto", 2)});
};

TEST_F(FileStatements, CreateEmptyRenameRebuildAndErase) {
  fs::create_directory(installation / "datos");
  program.Start([&](Code& code) {
    // The bare name must reach the file declared as datos\lineas, or the next statement would
    // create it and not print exists.
    Create_File(code, "lineas");
    Create_File(code, lines, [&] { code.Print("exists"); });
    code.Open(lines);
    code.Write(lines, {"aa"});
    Empty_File(code, lines);
    code.Write(lines, {"bb"});
    Flush_Files(code);
    code.Close(lines);
    // The new name is written DATOS\otras and ends up as datos/otras. The declaration still means
    // lineas, so the erase below finds nothing and prints gone.
    Rename_File(code, lines, "DATOS\\otras");
    Erase_File(code, lines, [&] { code.Print("gone"); });

    Rebuild_Files(code, {names, lines}, [&] { code.Print("nothing to rebuild"); });
    Create_File(code, names);
    Await_Tables(code, {names}, [&] { code.Print("only published tables arrive"); });
    code.EmitBranching(Opcode::Publish, {names, Flagged("x"), Sized({U8(1), U8(2)})});
    Erase_File(code, names);
    code.Print("end");
  });
  EXPECT_THAT(installation.Run(program).printed,
              ElementsAre("exists", "gone", "nothing to rebuild", "end"));
  EXPECT_EQ(Read_File(installation / "datos/otras"), "bb");
  EXPECT_FALSE(fs::exists(installation / "nombres.dat"));
}

// The alias file turns historia into antiguas, so opening lines reads zz. A file that is open
// cannot be given another name. After Associate_Files, other reads through lines; associating it
// with itself ends that, and as its own file was not opened, the read takes its branch.
TEST_F(FileStatements, AssociateGivesAFileAnotherNameOrAnotherFile) {
  const FileHandle other = program.SequentialFile("otro", {Text("texto", 2)});
  Write_File(installation / "alias.txt", "historia antiguas\n");
  Write_File(installation / "antiguas", "zz");
  program.Start([&](Code& code) {
    Load_Path_Aliases(code, "ninguno.txt", [&] { code.Print("no aliases"); });
    Load_Path_Aliases(code, "alias.txt");
    Associate(code, lines, "historia");
    code.Open(lines);
    Associate(code, lines, "tarde", [&] { code.Print("open"); });
    Associate_Files(code, other, lines);
    code.Print(other["texto"]);
    Associate_Views(code, other, other);
    code.Read(other, First(), [&] { code.Print("its own again"); });
  });
  EXPECT_THAT(installation.Run(program).printed,
              ElementsAre("no aliases", "open", "zz", "its own again"));
}

TEST_F(FileStatements, AnOpenWithABranchFailsQuietly) {
  Write_File(installation / "nombres.dat", "not a data file");
  program.Start([&](Code& code) { code.Open(names, [&] { code.Print("refused"); }); });
  const test::RunResult quiet = installation.Run(program);
  EXPECT_THAT(quiet.printed, ElementsAre("refused"));
  EXPECT_THAT(quiet.log, Not(HasSubstr("<nombres>")));

  // The same program gets new code, this time with no branch, so the same failure now reaches the
  // log.
  program.Start([&](Code& code) { code.Open(names); });
  EXPECT_THAT(
      installation.Run(program).log,
      testing::AllOf(HasSubstr("<nombres>"), HasSubstr("could not be opened [nombres, 900]")));
}

TEST_F(FileStatements, WhatOnlyMemoryFilesDoIsRaisedOnOthers) {
  const Expr name = names["nombre"];
  program.Start([&](Code& code) {
    code.OnError(514, 514, 2);
    code.Open(names);
    Accumulate(code, {name, name, name, name}, {}, [] {});
    Subscribe(code, names.Key(), {"a"});
  });
  const std::string log = installation.Run(program).log;
  // The first and last places where the text occurs differ just when it is there at least twice,
  // once for each statement. With no match both are npos and the check fails, as it does with a
  // single match.
  EXPECT_NE(log.find("another kind"), log.rfind("another kind")) << log;
}

TEST_F(FileStatements, AProgramThatWaitsHasItsRecordsOnTheDisk) {
  program.Start([&](Code& code) {
    code.Open(names);
    code.Write(names, {"antes"});
    // This short pause is where the record has to reach the disk. The long one keeps the program
    // running, with the file still open, while the test copies it.
    code.Pause(0.001);
    code.Print("paused");
    code.Pause(600);
  });
  const auto writer = installation.Start(program);
  ASSERT_TRUE(writer->WaitForPrinted("paused"));
  // Plain copies of the files hold what has been committed.
  for (const char* extension : {".dat", ".idx"}) {
    fs::copy(installation / (std::string("nombres") + extension),
             installation / (std::string("copia") + extension));
  }
  // The copies have a name of their own, so the reader does not depend on the file that the writer
  // still holds open.
  EXPECT_THAT(StoredNames("copia"), ElementsAre("antes"));
}

// The loop has no pause in it, so the record must be readable without the writer ever waiting.
TEST_F(FileStatements, AProgramLostInALoopDoesNotKeepOthersOut) {
  program.Start([&](Code& code) {
    code.Open(names);
    code.Write(names, {"ocupado"});
    // Printed after the write, so once the test sees it the record has been written.
    code.Print("looping");
    code.While(1, [] {});
  });
  const auto writer = installation.Start(program);
  ASSERT_TRUE(writer->WaitForPrinted("looping"));
  EXPECT_THAT(StoredNames(), ElementsAre("ocupado"));
}

TEST_F(FileStatements, AFatalErrorLosesNothingThatWasWritten) {
  program.Start([&](Code& code) {
    code.OnError(536, 536, 5);
    code.Open(names);
    code.Write(names, {"ultimo"});
    // Repeats a unique key. That ends the program with a non-zero exit code, and the first record
    // must still be stored.
    code.Write(names, {"ultimo"});
  });
  EXPECT_NE(installation.Run(program).exitCode, 0);
  EXPECT_THAT(StoredNames(), ElementsAre("ultimo"));
}

TEST_F(FileStatements, TheTraceShowsFilesAndEngineCalls) {
  program.Start([&](Code& code) {
    code.Open(names);
    code.Write(names, {"visto"});
    code.Close(names);
  });
  // Each text may stand anywhere in the log; their order is not checked.
  EXPECT_THAT(installation.Run(program, {.arguments = {"QZ_LOG_CTREE=1"}, .trace = "IDF"}).log,
              testing::AllOf(HasSubstr("ABRIENDO nombres"), HasSubstr("visto"),
                             HasSubstr("Ctree ADDREC= 0"), HasSubstr("CERRANDO nombres")));
}

}  // namespace
}  // namespace kiv::builder
