// Several programs share one sequential file without record locks: one changes it, or is killed
// while it does, while another reads it or changes a record that it has read.
#include <gmock/gmock.h>

#include <sys/stat.h>

#include "builder/file_statements.h"
#include "db/support/record_files.h"
#include "faults/sequential/list_file.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;

constexpr size_t kLineLength = 100;
constexpr int kDigits = 9;
// A decimal of nine digits takes one byte more, for its sign.
constexpr size_t kNumberWidth = kDigits + 1;
constexpr size_t kTextWidth = kLineLength - 2 * kNumberWidth - 2;
constexpr uint64_t kOtherList = 700'000;

// A line holds its number at its start and again at its end, so that one that is cut, zeroed or
// mixed with another is seen by the program that reads it.
FileHandle Declare(ProgramBuilder& program) {
  const FileHandle file =
      program.SequentialFile("lista", {Decimal("numero", kDigits), Text("texto", kTextWidth),
                                       Decimal("control", kDigits), Text("fin", 2)});
  file.Storage().terminator = '\n';
  return file;
}

// A program fills the rest of a text that it sets with zeros.
std::string Line(uint64_t number, std::string_view text = "linea", char filling = ' ') {
  std::string padded(text);
  padded.resize(kTextWidth, filling);
  return fmt::format("{:{}}{}{:{}}\r\n", number, kNumberWidth, padded, number, kNumberWidth);
}

std::string Lines(uint64_t first, uint64_t last) {
  std::string lines;
  for (uint64_t number = first; number <= last; ++number) lines += Line(number);
  return lines;
}

std::string Without(std::string lines, uint64_t place) {
  return lines.erase((place - 1) * kLineLength, kLineLength);
}

std::string With(std::string lines, uint64_t place, std::string_view line) {
  return lines.insert((place - 1) * kLineLength, line);
}

// Inserts a line "insertada" before the current one.
void Write_Line(Code& code, const FileHandle& file, const Expr& number) {
  code.Set(file["numero"], number);
  code.Set(file["texto"], "insertada");
  code.Set(file["control"], number);
  code.Write(file);
}

// Waits for the file "sigue", which the test writes when the other program has had its turn.
void Wait_For_Turn(Code& code) {
  code.While(Builtin(Fn::ExisteArchivo, {"sigue"}) == 0, [&] { code.Pause(Number("0.01")); });
}

// A program that reads the record, prints "leido", waits for its turn, rewrites the record as
// "regrabada" and prints "hecho".
void Rewrite_In_Turn(ProgramBuilder& program, uint64_t record) {
  const FileHandle file = Declare(program);
  program.Start([&](Code& code) {
    code.Open(file);
    code.Read(file, Numbered(record));
    code.Print("leido");
    Wait_For_Turn(code);
    code.Set(file["texto"], "regrabada");
    code.Rewrite(file);
    code.Print("hecho");
  });
}

class SharedSequentialFile : public testing::Test {
 protected:
  void SetUp() override { fs::current_path(installation.Directory()); }

  // A program that inserts a line before the given place, or deletes the line there.
  test::RunResult Change(uint64_t place, bool inserts, const test::RunOptions& options = {}) {
    ProgramBuilder other("cambia");
    const FileHandle file = Declare(other);
    other.Start([&](Code& code) {
      code.Open(file);
      code.Read(file, Numbered(place));
      if (inserts) {
        Write_Line(code, file, 500);
      } else {
        code.Delete(file);
      }
      code.Print("cambiado");
    });
    return installation.Run(other, options);
  }

  // A program that opens the file and closes it again, as the next one to use it would.
  test::RunResult Open_And_Close() {
    ProgramBuilder reader("lee");
    Open_And_Close_The_List(reader, Declare);
    return installation.Run(reader);
  }

  test::Installation installation;
};

TEST_F(SharedSequentialFile, ARewriteAfterAnotherProgramWasKilledInTheMiddleOfAnInsertIsKept) {
  test::Write_File("lista", Lines(1, 20));
  ProgramBuilder program;
  const FileHandle file = Declare(program);
  program.Start([&](Code& code) {
    code.Open(file);
    code.Print("abierto");
    Wait_For_Turn(code);
    code.Read(file, Last());
    code.Set(file["texto"], "regrabada");
    code.Rewrite(file);
    code.Print("regrabado");
    code.Close(file);
  });
  const auto running = installation.Start(program);
  ASSERT_TRUE(running->WaitForPrinted("abierto")) << running->Log();

  // Killed once its journal is on the disk, before the file is touched.
  const test::RunResult killed =
      Change(10, true, {.environment = test::Killed_After_Sync("lista-journal")});
  ASSERT_NE(killed.exitCode, 0);
  ASSERT_TRUE(fs::exists("lista-journal"));
  test::Write_File("sigue", "");
  const test::RunResult result = running->Finish();
  ASSERT_EQ(result.exitCode, 0) << result.log;
  ASSERT_THAT(result.printed, Contains("regrabado"));

  // The next program's open finds nothing more to finish.
  ASSERT_EQ(Open_And_Close().exitCode, 0);
  EXPECT_EQ(test::Read_File("lista"),
            With(Lines(1, 19), 10, Line(500, "insertada", '\0')) + Line(20, "regrabada", '\0'));
}

TEST_F(SharedSequentialFile, AJournalLeftBesideAnotherFileOfTheSameSizeIsDropped) {
  const std::string lines = Lines(1, 2'000);
  const struct {
    uint64_t place;
    std::string copy;
  } cases[] = {
      {1'200, Lines(kOtherList + 1, kOtherList + 2'000)},
      // At the first place no byte lies before the change.
      {1, Lines(kOtherList + 1, kOtherList + 2'000)},
      // An older copy of the same list, which differs only far after the change.
      {100, Without(lines, 1'900).insert(1'899 * kLineLength, Line(1'900, "antes"))},
  };
  for (const auto& state : cases) {
    test::Write_File("lista", lines);
    const test::RunResult killed =
        Change(state.place, true, {.environment = test::Killed_After_Sync("lista-journal")});
    ASSERT_NE(killed.exitCode, 0) << state.place;
    ASSERT_TRUE(fs::exists("lista-journal")) << state.place;

    // An operator puts the copy back.
    test::Write_File("copia", state.copy);
    fs::rename("copia", "lista");

    ProgramBuilder counter("cuenta");
    const FileHandle file = Declare(counter);
    const Expr count = counter.Variable(Int32("cuenta"));
    counter.Start([&](Code& code) {
      code.Open(file);
      code.ForEachRecord(file, [&] { code.Increment(count); });
      code.Print(count);
    });
    const test::RunResult result = installation.Run(counter);
    EXPECT_EQ(result.exitCode, 0) << result.log;
    EXPECT_THAT(result.printed, Contains("2000")) << state.place;
    EXPECT_TRUE(test::Read_File("lista") == state.copy) << state.place;
    EXPECT_FALSE(fs::exists("lista-journal")) << state.place;
    EXPECT_THAT(result.log, HasSubstr("lista-journal belongs to another file")) << state.place;
  }
}

TEST_F(SharedSequentialFile, AFileRenamedWhileAProgramHoldsItIsNotLeftHalfMoved) {
  const std::string before = Lines(1, 200);
  test::Write_File("lista", before);
  ProgramBuilder program;
  const FileHandle file = Declare(program);
  program.Start([&](Code& code) {
    code.Open(file);
    code.Print("abierto");
    Wait_For_Turn(code);
    code.Read(file, Numbered(10));
    Write_Line(code, file, 500);
    code.Print("insertado");
  });
  // Killed in the middle of its insert, once it has written to the file by its new name.
  const auto running =
      installation.Start(program, {.environment = test::Killed_After_Write("otra")});
  ASSERT_TRUE(running->WaitForPrinted("abierto")) << running->Log();
  fs::rename("lista", "otra");
  test::Write_File("sigue", "");
  const test::RunResult result = running->Finish();
  EXPECT_THAT(result.printed, testing::Not(Contains("insertado")));

  // Nothing beside the new name would finish it, and a journal beside the old one might be taken
  // for another file's.
  EXPECT_TRUE(test::Read_File("otra") == before);
  EXPECT_FALSE(fs::exists("otra-journal"));
  EXPECT_FALSE(fs::exists("lista-journal"));
}

// Another program erases the file while this one holds it open: what this one then writes would
// go to a file that nobody can open again, and be lost while the program is told it was written.
TEST_F(SharedSequentialFile, AWriteToAFileThatAnotherProgramErasedIsRefused) {
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  for (const bool rewrites : {true, false}) {
    SCOPED_TRACE(rewrites ? "rewrite" : "append");
    fs::remove("sigue");
    // An empty file's first write is an append.
    test::Write_File("lista", rewrites ? Lines(1, 20) : "");
    ProgramBuilder program;
    const FileHandle file = Declare(program);
    program.Start([&](Code& code) {
      code.Open(file);
      if (rewrites) code.Read(file, Numbered(5));
      code.Print("abierto");
      Wait_For_Turn(code);
      code.Set(file["numero"], 500);
      code.Set(file["control"], 500);
      if (rewrites) {
        code.Rewrite(file, {}, [&] { code.Print(Join({"no escrito: ", last})); });
      } else {
        code.Write(file, {}, [&] { code.Print(Join({"no escrito: ", last})); });
      }
      code.Close(file);
    });
    const auto running = installation.Start(program);
    ASSERT_TRUE(running->WaitForPrinted("abierto")) << running->Log();
    ProgramBuilder eraser("borra");
    const FileHandle erased = Declare(eraser);
    eraser.Start([&](Code& code) { Erase_File(code, erased); });
    ASSERT_EQ(installation.Run(eraser).exitCode, 0);
    test::Write_File("sigue", "");
    const test::RunResult result = running->Finish();

    EXPECT_EQ(result.exitCode, 0) << result.log;
    EXPECT_THAT(result.printed,
                Contains(AllOf(HasSubstr("no escrito: "), HasSubstr("[lista, 2]"))));
    EXPECT_THAT(result.log, HasSubstr("has been removed since it was opened: the record is not "
                                      "written"));
    EXPECT_FALSE(fs::exists("lista"));
  }
}

// A program that handles the refusal in a branch reads why, as for any other failure of the file.
TEST_F(SharedSequentialFile, ARefusedChangeOfAMovedRecordNamesItsCause) {
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  for (const bool rewrites : {true, false}) {
    SCOPED_TRACE(rewrites ? "rewrite" : "delete");
    fs::remove("sigue");
    const std::string before = Lines(1, 50);
    test::Write_File("lista", before);
    ProgramBuilder program;
    const FileHandle file = Declare(program);
    program.Start([&](Code& code) {
      code.Open(file);
      code.Read(file, Numbered(20));
      code.Print("leido");
      Wait_For_Turn(code);
      const auto tell = [&] { code.Print(Join({"refused: ", last})); };
      if (rewrites) {
        code.Set(file["texto"], "regrabada");
        code.Rewrite(file, {}, tell);
      } else {
        code.Delete(file, {}, tell);
      }
      code.Print(Join({"after: ", last}));
    });
    const auto running = installation.Start(program);
    ASSERT_TRUE(running->WaitForPrinted("leido")) << running->Log();
    ASSERT_EQ(Change(10, true).exitCode, 0);
    test::Write_File("sigue", "");
    const test::RunResult result = running->Finish();

    EXPECT_EQ(result.exitCode, 0) << result.log;
    EXPECT_THAT(result.printed,
                testing::ElementsAre(
                    "leido",
                    AllOf(HasSubstr("refused: "), HasSubstr(rewrites ? "(519) " : "(537) "),
                          HasSubstr("[lista, 1006]")),
                    "after:"))
        << result.log;
    EXPECT_THAT(result.log, HasSubstr("record 20 has been moved"));
    EXPECT_EQ(test::Read_File("lista"), With(before, 10, Line(500, "insertada", '\0')));
  }
}

TEST_F(SharedSequentialFile, AProgramThatMovesToAnotherFolderLeavesItsJournalBesideTheFile) {
  const std::string before = Lines(1, 200);
  test::Write_File("lista", before);
  fs::create_directory("otra");
  ProgramBuilder program;
  const FileHandle file = Declare(program);
  program.Start([&](Code& code) {
    code.Open(file);
    code.Do(Builtin(Fn::SistemaDirectorio, {"otra"}));
    code.Read(file, Numbered(10));
    Write_Line(code, file, 500);
    code.Print("insertado");
  });
  // Killed in the middle of its insert, once it has written to the file.
  const test::RunResult killed =
      installation.Run(program, {.environment = test::Killed_After_Write("/lista")});
  ASSERT_NE(killed.exitCode, 0);
  EXPECT_FALSE(fs::exists("otra/lista-journal"));

  // The next open finishes the insert.
  ASSERT_EQ(Open_And_Close().exitCode, 0);
  EXPECT_TRUE(test::Read_File("lista") == With(before, 10, Line(500, "insertada", '\0')));
}

TEST_F(SharedSequentialFile, AGroupDoesNotPutItsOrderOnRecordsThatAnotherProgramMoved) {
  const std::string before = Lines(1, 20);
  test::Write_File("lista", before);
  ProgramBuilder program;
  const FileHandle file = Declare(program);
  const ViewHandle group = program.SelectionGroup("grupo", file, file["numero"] > 0);
  program.Start([&](Code& code) {
    code.Open(file);
    code.Activate(group);
    // Deleted from the file when the group ends.
    code.Read(group, First());
    code.Delete(group);
    code.Print("borrado");
    Wait_For_Turn(code);
    code.Deactivate(group);
    code.Close(file);
    code.Print("hecho");
  });
  const auto running = installation.Start(program);
  ASSERT_TRUE(running->WaitForPrinted("borrado")) << running->Log();
  ASSERT_EQ(Change(1, true).exitCode, 0);
  test::Write_File("sigue", "");
  const test::RunResult result = running->Finish();

  // The other program's line stays, and so does every line, when the group cannot tell which
  // of them it deleted.
  const std::string inserted = With(before, 1, Line(500, "insertada", '\0'));
  EXPECT_THAT(result.printed, testing::Not(Contains("hecho")));
  EXPECT_TRUE(test::Read_File("lista") == inserted) << test::Read_File("lista");
  EXPECT_THAT(result.log, HasSubstr("since the group took them"));
}

constexpr int kLines = 2'000;
constexpr int kChanges = 600;

TEST_F(SharedSequentialFile, AReaderSeesEveryLineWholeWhileAnotherProgramMovesThem) {
  test::Write_File("lista", Lines(1, kLines));
  // Inserts and deletes by turns, all over the file, so that it holds kLines or kLines + 1 lines.
  ProgramBuilder writer("escribe");
  const FileHandle changed = Declare(writer);
  const Expr step = writer.Variable(Int32("paso"));
  writer.Start([&](Code& code) {
    code.Open(changed);
    code.For(step, 1, kChanges, [&] {
      code.If(
          step % 2 == 1,
          [&] {
            code.Read(changed, Numbered(step * 389 % kLines + 1));
            Write_Line(code, changed, kOtherList + step);
          },
          [&] {
            code.Read(changed, Numbered(step * 1021 % kLines + 1));
            code.Delete(changed);
          });
    });
    code.Print("fin");
  });

  // Opens, walks and closes the file again and again, and says what it finds amiss.
  ProgramBuilder reader("lee");
  const FileHandle read = Declare(reader);
  const Expr count = reader.Variable(Int32("cuenta"));
  const Expr rounds = reader.Variable(Int32("vueltas"));
  const auto check = [&](Code& code) {
    code.If(read["numero"] != read["control"] || read["numero"] == 0, [&] {
      code.Print(Join({"linea rota ", read["numero"], " ", read["control"]}));
    });
  };
  reader.Start([&](Code& code) {
    code.While(Builtin(Fn::ExisteArchivo, {"sigue"}) == 0, [&] {
      code.Open(read);
      code.Set(count, 0);
      code.ForEachRecord(read, [&] {
        code.Increment(count);
        check(code);
      });
      code.If(count < kLines || count > kLines + 1, [&] { code.Print(Join({"cuenta ", count})); });
      code.Read(read, Last());
      check(code);
      // No change takes the last line away, nor puts one after it.
      code.If(read["numero"] != kLines, [&] { code.Print(Join({"ultima ", read["numero"]})); });
      code.Close(read);
      code.Increment(rounds);
    });
    code.Print("leido");
  });
  const auto reading = installation.Start(reader);
  const test::RunResult written = installation.Run(writer);
  ASSERT_EQ(written.exitCode, 0) << written.log;
  test::Write_File("sigue", "");
  const test::RunResult result = reading->Finish();
  EXPECT_EQ(result.exitCode, 0) << result.log;
  EXPECT_THAT(result.loggedErrors, testing::IsEmpty());
  EXPECT_THAT(result.printed, testing::ElementsAre("leido"));

  // A read that fails says why, with the system's number: here the end of the file (38).
  ProgramBuilder beyond("pasado");
  const FileHandle past = Declare(beyond);
  beyond.Start([&](Code& code) {
    code.Open(past);
    code.Read(past, Numbered(kLines + 10));
  });
  EXPECT_THAT(installation.Run(beyond).loggedErrors, Contains(HasSubstr("lista, 38]")));
}

// A statement or a walk's step reads a record, then reads it again into the view; another
// program's insert or delete may come in between.
TEST_F(SharedSequentialFile, ARecordReadAgainIsTheOneReadThoughAnotherProgramMovedIt) {
  constexpr uint64_t kLast = 200;
  constexpr uint64_t kRead = 15;
  const auto readLast = [](const test::Records& list) { return list.Read(ReadMode::Last); };
  const auto readNumbered = [](const test::Records& list) {
    return list.Read(ReadMode::Numbered, kRead);
  };
  // As a walk comes back to its place: by the position, a number that it already held.
  const auto readAtPosition = [](const test::Records& list) {
    const RuntimeError read = list.Read(ReadMode::Numbered, kRead);
    const RecordPosition position = list.Position();
    if (Failed(read) || Failed(list.Read(ReadMode::First))) return read;
    return Read_At_Position(list.file, list.view, position);
  };
  const struct {
    std::string_view why;
    std::function<RuntimeError(const test::Records&)> read;
    uint64_t place;
    bool inserts;
    uint64_t found;
  } cases[] = {
      {"the last, then a delete before it", readLast, 10, false, kLast},
      {"the last, then an insert before it", readLast, 10, true, kLast},
      {"a numbered one, then an insert before it", readNumbered, 10, true, kRead},
      {"a numbered one, then a delete after it", readNumbered, 100, false, kRead},
      {"at a position, then a delete before it", readAtPosition, 10, false, kRead},
  };
  for (const auto& change : cases) {
    test::Write_File("lista", Lines(1, kLast));
    ProgramBuilder program;
    const FileHandle file = Declare(program);
    const test::DeclaredFiles declared({file});
    const test::Records list(file);
    ASSERT_EQ(list.Open(), None) << change.why;
    ASSERT_EQ(change.read(list), None) << change.why;
    ASSERT_EQ(Change(change.place, change.inserts).exitCode, 0) << change.why;
    EXPECT_EQ(Reread_Record(list.file, list.view), None) << change.why;
    EXPECT_EQ(list.Field(1), fmt::format("{:{}}", change.found, kNumberWidth)) << change.why;
    EXPECT_EQ(list.Field(3), list.Field(1)) << change.why;
    EXPECT_EQ(list.Close(), None) << change.why;
  }
}

// On every file system: where none keeps extended attributes, as many network shares, too.
TEST_F(SharedSequentialFile, ADeleteOrRewriteOfARecordThatAnotherProgramMovedIsRefused) {
  constexpr uint64_t kRead = 15;
  constexpr uint64_t kLast = 200;
  const struct {
    uint64_t place;
    bool inserts;
    bool rewrites;
    bool moved;
    uint64_t read = kRead;
  } cases[] = {
      {10, true, false, true},
      {10, false, false, true},
      {10, true, true, true},
      {10, false, true, true},
      {100, true, false, false},
      {100, false, true, false},
      {kRead, true, true, true},
      {kRead + 1, true, false, false},
      // The last record, which another program deleted.
      {kLast, false, true, true, kLast},
      {kLast, false, false, true, kLast},
  };
  const struct {
    std::string_view why;
    std::vector<std::string> environment;
  } systems[] = {{"", {}}, {" without extended attributes", test::No_Extended_Attributes()}};
  for (const auto& system : systems) {
    for (const auto& change : cases) {
      const std::string why = fmt::format(
          "{} at {}, then {} of {}{}", change.inserts ? "an insert" : "a delete", change.place,
          change.rewrites ? "a rewrite" : "a delete", change.read, system.why);
      fs::remove("sigue");
      const std::string before = Lines(1, kLast);
      test::Write_File("lista", before);
      ProgramBuilder program;
      const FileHandle file = Declare(program);
      program.Start([&](Code& code) {
        code.Open(file);
        code.Read(file, Numbered(change.read));
        code.Print("leido");
        Wait_For_Turn(code);
        if (change.rewrites) {
          code.Set(file["texto"], "regrabada");
          code.Rewrite(file);
        } else {
          code.Delete(file);
        }
        code.Print("hecho");
      });
      const auto running = installation.Start(program, {.environment = system.environment});
      ASSERT_TRUE(running->WaitForPrinted("leido")) << running->Log();
      ASSERT_EQ(Change(change.place, change.inserts, {.environment = system.environment}).exitCode,
                0)
          << why;
      test::Write_File("sigue", "");
      const test::RunResult result = running->Finish();

      std::string after = change.inserts ? With(before, change.place, Line(500, "insertada", '\0'))
                                         : Without(before, change.place);
      if (change.moved) {
        EXPECT_THAT(result.printed, testing::Not(Contains("hecho"))) << why;
        EXPECT_THAT(result.log,
                    HasSubstr(change.rewrites ? "Duplicate key or invalid position [lista"
                                              : "could not be located or deleted [lista"))
            << why;
        EXPECT_THAT(result.log, HasSubstr(fmt::format("record {} has been moved", change.read)))
            << why;
      } else {
        EXPECT_THAT(result.printed, Contains("hecho")) << why << result.log;
        const uint64_t place = change.place < kRead && !change.inserts ? kRead - 1 : kRead;
        after = change.rewrites
                    ? Without(after, place)
                          .insert((place - 1) * kLineLength, Line(kRead, "regrabada", '\0'))
                    : Without(after, place);
      }
      EXPECT_EQ(test::Read_File("lista"), after) << why;
    }
  }
}

// Where the marks cannot be read, a change by a number is refused once another program has
// changed the file since the number was taken, and goes on otherwise.
TEST_F(SharedSequentialFile, WithoutMarksARewriteIsRefusedAfterAnotherProgramsChange) {
  constexpr uint64_t kRead = 15;
  for (const bool changed : {true, false}) {
    fs::remove("sigue");
    const std::string before = Lines(1, 200);
    test::Write_File("lista", before);
    // Marks that this program cannot read.
    test::Write_File("lista-moves", "");
    ProgramBuilder program;
    Rewrite_In_Turn(program, kRead);
    const auto running =
        installation.Start(program, {.environment = test::Unreadable_File("lista-moves")});
    ASSERT_TRUE(running->WaitForPrinted("leido")) << running->Log();
    if (changed) {
      ASSERT_EQ(Change(10, true).exitCode, 0);
    }
    test::Write_File("sigue", "");
    const test::RunResult result = running->Finish();

    EXPECT_THAT(result.log, HasSubstr("cannot be read beside it")) << changed;
    if (changed) {
      EXPECT_THAT(result.printed, testing::Not(Contains("hecho")));
      EXPECT_THAT(result.log, HasSubstr("record 15 has been moved"));
      EXPECT_EQ(test::Read_File("lista"), With(before, 10, Line(500, "insertada", '\0')));
    } else {
      EXPECT_THAT(result.printed, Contains("hecho")) << result.log;
      EXPECT_EQ(test::Read_File("lista"),
                With(Without(before, kRead), kRead, Line(kRead, "regrabada", '\0')));
    }
  }
}

// A move that could not be told to the others is not made, and the log says why.
TEST_F(SharedSequentialFile, AMoveWhoseMarkCannotBeWrittenIsRefusedAndSaysWhy) {
  for (const bool inserts : {true, false}) {
    const std::string before = Lines(1, 200);
    test::Write_File("lista", before);
    fs::remove("lista-moves");
    const test::RunResult result =
        Change(10, inserts, {.environment = test::Uncreatable_Files("lista-moves")});
    EXPECT_THAT(result.printed, testing::Not(Contains("cambiado"))) << inserts;
    EXPECT_THAT(result.log, HasSubstr("lista-moves cannot be written")) << inserts << result.log;
    EXPECT_EQ(test::Read_File("lista"), before) << inserts;
  }
}

// Another member of the group that shares the file may write the marks that a first one made, so
// its own inserts and deletes are not refused.
TEST_F(SharedSequentialFile, TheMarksTakeTheGroupAndPermissionsOfTheFile) {
  constexpr gid_t kSharing = 41'003;
  const std::string before = Lines(1, 200);
  test::Write_File("lista", before);
  fs::remove("lista-moves");
  ASSERT_EQ(chown("lista", static_cast<uid_t>(-1), kSharing), 0);
  fs::permissions("lista", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write);
  ASSERT_EQ(Change(10, true).exitCode, 0);
  struct stat marks {};
  ASSERT_EQ(stat("lista-moves", &marks), 0);
  EXPECT_EQ(marks.st_gid, kSharing);
  EXPECT_EQ(marks.st_mode & 0777, 0660U);
}

// Marks that the disk damaged no longer tell how far the count of moves had gone: a number taken
// before them is refused once another program has moved records since, never changed in the place
// that another record has taken.
TEST_F(SharedSequentialFile, DamagedMarksNeverLetARewriteLandOnAMovedRecord) {
  constexpr uint64_t kRead = 15;
  for (const bool bothSlots : {true, false}) {
    fs::remove("sigue");
    fs::remove("lista-moves");
    test::Write_File("lista", Lines(1, 200));
    // Two moves far after the record, so that the marks hold a count in each slot.
    ASSERT_EQ(Change(150, true).exitCode, 0);
    ASSERT_EQ(Change(150, false).exitCode, 0);
    const std::string before = test::Read_File("lista");
    ProgramBuilder program;
    Rewrite_In_Turn(program, kRead);
    const auto running = installation.Start(program);
    ASSERT_TRUE(running->WaitForPrinted("leido")) << running->Log();
    // The newest slot, or both, no longer pass their sums.
    std::string marks = test::Read_File("lista-moves");
    ASSERT_EQ(marks.size(), 256U);
    for (size_t slot = 0; slot < 2; ++slot) {
      if (bothSlots || slot == 0) marks[slot * 128 + 30] ^= 0x5a;
    }
    test::Write_File("lista-moves", marks);
    ASSERT_EQ(Change(10, true).exitCode, 0) << bothSlots;
    test::Write_File("sigue", "");
    const test::RunResult result = running->Finish();

    EXPECT_THAT(result.printed, testing::Not(Contains("hecho"))) << bothSlots;
    EXPECT_THAT(result.log, HasSubstr("record 15 has been moved")) << bothSlots;
    EXPECT_EQ(test::Read_File("lista"), With(before, 10, Line(500, "insertada", '\0')))
        << bothSlots;
  }
}

}  // namespace
}  // namespace kiv::builder
