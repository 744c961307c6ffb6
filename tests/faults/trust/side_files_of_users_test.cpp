// Several users share a data folder that all of them may write. What one user leaves beside
// another's data file, as the journal of an insert that was killed, is taken as that file's own
// only where its user could have changed the file; and what kiv makes beside a file holds its
// records no wider than the file does.
#include <gmock/gmock.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

FileHandle Declare_List(ProgramBuilder& program, std::string_view name) {
  const FileHandle file =
      program.SequentialFile(name, {Decimal("numero", 9), Text("texto", 20), Text("fin", 2)});
  file.Storage().terminator = '\n';
  return file;
}

std::string Lines() {
  std::string lines;
  for (int number = 1; number <= 10; ++number)
    lines += fmt::format("{:10}{:20}\r\n", number, "linea");
  return lines;
}

// Inserts a line before the third.
void Insert_Line(ProgramBuilder& program, std::string_view name) {
  const FileHandle file = Declare_List(program, name);
  program.Start([&](Code& code) {
    code.Open(file);
    code.Read(file, Numbered(3));
    code.Set(file["numero"], 99);
    code.Set(file["texto"], "del otro");
    code.Write(file);
    code.Print("insertado");
  });
}

class SideFilesOfUsers : public testing::Test {
 protected:
  void SetUp() override {
    fs::current_path(installation.Directory());
    for (fs::path folder = installation.Directory(); folder.has_relative_path();
         folder = folder.parent_path())
      fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(installation.Directory(), fs::perms::all, fs::perm_options::add);
  }

  // Reads every line of "lista" as this user, and prints their texts.
  test::RunResult Read_List() {
    ProgramBuilder reader("lee");
    const FileHandle file = Declare_List(reader, "lista");
    reader.Start([&](Code& code) {
      code.Open(file);
      code.ForEachRecord(file, [&] { code.Print(file["texto"]); });
      code.Close(file);
    });
    return installation.Run(reader);
  }

  test::Installation installation;
};

// The other user copies the list, which all may read, into a folder of its own, has an insert into
// the copy killed once its journal is on the disk, and leaves the journal beside the list. Only a
// user whom the list's modes let write it has it finished; another's is left as it stands, and the
// list is read as it is, with a line that names the journal and its owner.
TEST_F(SideFilesOfUsers, AnotherUsersJournalIsFinishedOnlyWhereThatUserCouldWriteTheFile) {
  const struct {
    std::string_view why;
    mode_t mode;
    gid_t group;
    bool finished;
  } cases[] = {
      {"a file that only its owner may write", 0644, 0, false},
      {"a file that its group may write, of the other's group", 0664, kOtherGroup, true},
      {"a file that its group may write, of another group", 0664, 0, false},
      {"a file that all may write", 0666, 0, true},
      {"a file that all but its group may write, of the other's group", 0646, kOtherGroup, false},
  };
  const fs::path own = installation / "otro";
  for (const auto& trial : cases) {
    SCOPED_TRACE(trial.why);
    fs::remove_all(own);
    fs::remove("lista-journal");
    test::Write_File("lista", Lines());
    ASSERT_EQ(chown("lista", 0, trial.group), 0);
    ASSERT_EQ(chmod("lista", trial.mode), 0);

    fs::create_directory(own);
    ASSERT_EQ(chown(own.c_str(), kOtherUser, kOtherGroup), 0);
    fs::copy_file("lista", own / "lista");
    ASSERT_EQ(chown((own / "lista").c_str(), kOtherUser, kOtherGroup), 0);
    ProgramBuilder insert("inserta");
    Insert_Line(insert, "otro\\lista");
    const test::RunResult killed = installation.Run(
        insert,
        {.environment = test::Joined(test::Own_Folders(kOtherUser, installation.Directory()),
                                     test::Killed_After_Sync("lista-journal")),
         .user = kOtherUser});
    ASSERT_NE(killed.exitCode, 0) << killed.log;
    ASSERT_TRUE(fs::exists(own / "lista-journal")) << killed.log;
    fs::rename(own / "lista-journal", "lista-journal");

    const test::RunResult read = Read_List();
    ASSERT_EQ(read.exitCode, 0) << read.log;
    if (trial.finished) {
      EXPECT_THAT(read.printed, Contains(HasSubstr("del otro"))) << read.log;
      EXPECT_THAT(test::Read_File("lista"), HasSubstr("del otro"));
      EXPECT_FALSE(fs::exists("lista-journal"));
    } else {
      EXPECT_THAT(read.printed, Not(Contains(HasSubstr("del otro")))) << read.log;
      EXPECT_EQ(read.printed.size(), 10u) << read.log;
      EXPECT_EQ(test::Read_File("lista"), Lines());
      EXPECT_TRUE(fs::exists("lista-journal"));
      EXPECT_THAT(read.log,
                  AllOf(HasSubstr("lista-journal is a file of user 65534"),
                        HasSubstr("who may not change"), Not(HasSubstr("has been finished"))));
      // An insert needs the journal's name, which the other's holds: it changes nothing.
      ProgramBuilder own("propia");
      Insert_Line(own, "lista");
      const test::RunResult inserted = installation.Run(own);
      EXPECT_THAT(inserted.log,
                  AllOf(HasSubstr("who may not change"), HasSubstr("(system error 183)")));
      EXPECT_EQ(test::Read_File("lista"), Lines());
      EXPECT_TRUE(fs::exists("lista-journal"));
    }
  }
}

// The journal left beside the list is of a user that the user database does not know, so whether
// it belongs to the list's group cannot be told. Where that decides whether the user could have
// changed the list, the list is refused: neither played into, as for one who may not write it, nor
// read half changed, as for a member of its group whose insert was cut short.
TEST_F(SideFilesOfUsers, AJournalOfAUserWhoseGroupsCannotBeToldRefusesTheFile) {
  constexpr uid_t kUnknownUser = 4242;
  ASSERT_EQ(getpwuid(kUnknownUser), nullptr) << "uid 4242 must have no account here";
  const fs::path own = installation / "otro";
  for (const mode_t mode : {mode_t{0646}, mode_t{0660}}) {
    SCOPED_TRACE(fmt::format("{:o}", mode));
    fs::remove_all(own);
    fs::remove("lista-journal");
    test::Write_File("lista", Lines());
    ASSERT_EQ(chown("lista", kOtherUser, 0), 0);
    ASSERT_EQ(chmod("lista", mode), 0);

    fs::create_directory(own);
    ASSERT_EQ(chown(own.c_str(), kOtherUser, kOtherGroup), 0);
    fs::copy_file("lista", own / "lista");
    ASSERT_EQ(chown((own / "lista").c_str(), kOtherUser, kOtherGroup), 0);
    ProgramBuilder insert("inserta");
    Insert_Line(insert, "otro\\lista");
    const test::RunResult killed = installation.Run(
        insert,
        {.environment = test::Joined(test::Own_Folders(kOtherUser, installation.Directory()),
                                     test::Killed_After_Sync("lista-journal")),
         .user = kOtherUser});
    ASSERT_NE(killed.exitCode, 0) << killed.log;
    ASSERT_TRUE(fs::exists(own / "lista-journal")) << killed.log;
    ASSERT_EQ(chown((own / "lista-journal").c_str(), kUnknownUser, kUnknownUser), 0);
    fs::rename(own / "lista-journal", "lista-journal");

    const test::RunResult read = Read_List();
    EXPECT_NE(read.exitCode, 0) << read.log;
    EXPECT_THAT(read.printed, Not(Contains(HasSubstr("linea")))) << read.log;
    EXPECT_EQ(test::Read_File("lista"), Lines());
    EXPECT_TRUE(fs::exists("lista-journal"));
    EXPECT_THAT(read.log,
                AllOf(HasSubstr("lista-journal is a file of user 4242"),
                      HasSubstr("whose it is cannot be told"), Not(HasSubstr("has been finished"))))
        << read.log;
  }
}

// A batch that the superuser runs over every user's files is killed in an insert into the other
// user's list, which is that user's copy of this user's list. The superuser's journal stands in a
// folder that the other user may write, who moves it beside this user's list: it is no journal of
// this list's, as none that the superuser makes for a file of the other user's can be.
TEST_F(SideFilesOfUsers, TheSuperusersJournalOfAnotherUsersFileIsNotPlayedIntoThisUsersFile) {
  constexpr uid_t kThisUser = 4242;
  test::Write_File("lista", Lines());
  ASSERT_EQ(chown("lista", kThisUser, kThisUser), 0);
  ASSERT_EQ(chmod("lista", 0644), 0);
  const fs::path own = installation / "otro";
  fs::create_directory(own);
  ASSERT_EQ(chown(own.c_str(), kOtherUser, kOtherGroup), 0);
  fs::copy_file("lista", own / "lista");
  ASSERT_EQ(chown((own / "lista").c_str(), kOtherUser, kOtherGroup), 0);

  ProgramBuilder insert("inserta");
  Insert_Line(insert, "otro\\lista");
  const test::RunResult killed =
      installation.Run(insert, {.environment = test::Killed_After_Sync("lista-journal")});
  ASSERT_NE(killed.exitCode, 0) << killed.log;
  struct stat journal {};
  ASSERT_EQ(lstat((own / "lista-journal").c_str(), &journal), 0) << killed.log;
  // Whoever may change the file it was made for may roll it back.
  EXPECT_EQ(journal.st_uid, kOtherUser);
  fs::rename(own / "lista-journal", "lista-journal");

  const test::RunResult read = Read_List();
  ASSERT_EQ(read.exitCode, 0) << read.log;
  EXPECT_THAT(read.printed, Not(Contains(HasSubstr("del otro")))) << read.log;
  EXPECT_EQ(test::Read_File("lista"), Lines());
  EXPECT_THAT(read.log, HasSubstr("who may not change")) << read.log;
}

// A fresh mark of another machine's holder, left by the other user beside the list, keeps this
// user's change out only where that user could have changed the list; another's is no holder's,
// and stays where it is.
TEST_F(SideFilesOfUsers, AnotherUsersHolderMarkCountsOnlyWhereThatUserCouldWriteTheFile) {
  constexpr std::string_view kOtherMachine =
      "KIV HOLDER 1\nhost=otra-caja\nmachine=1234/5678\nprocess=77\nstarted=9\n";
  const struct {
    std::string_view why;
    mode_t mode;
    gid_t group;
    bool holds;
  } cases[] = {
      {"a file that only its owner may write", 0644, 0, false},
      {"a file that its group may write, of the other's group", 0664, kOtherGroup, true},
  };
  for (const auto& trial : cases) {
    SCOPED_TRACE(trial.why);
    test::Write_File("lista", Lines());
    ASSERT_EQ(chown("lista", 0, trial.group), 0);
    ASSERT_EQ(chmod("lista", trial.mode), 0);
    const fs::path mark = installation / "lista.held-0123456789abcdef";
    test::Write_File(mark, kOtherMachine);
    ASSERT_EQ(chown(mark.c_str(), kOtherUser, kOtherGroup), 0);

    ProgramBuilder changer("cambia");
    const FileHandle file = Declare_List(changer, "lista");
    const Expr last = Builtin(Fn::TextoUltimoError, {});
    changer.Start([&](Code& code) {
      code.Open(file);
      code.Read(file, Numbered(5));
      code.Set(file["texto"], "cambiada");
      code.Rewrite(file, {}, [&] { code.Print(Join({"no cambiada: ", last})); });
      code.Print("hecho");
      code.Close(file);
    });
    const test::RunResult changed = installation.Run(changer);
    EXPECT_THAT(changed.printed, Contains("hecho")) << changed.log;
    EXPECT_EQ(test::Read_File(mark), kOtherMachine);
    if (trial.holds) {
      EXPECT_THAT(changed.printed, Contains(HasSubstr("no cambiada: "))) << changed.log;
      EXPECT_THAT(test::Read_File("lista"), Not(HasSubstr("cambiada")));
    } else {
      EXPECT_THAT(changed.printed, Not(Contains(HasSubstr("no cambiada: ")))) << changed.log;
      EXPECT_THAT(test::Read_File("lista"), HasSubstr("cambiada"));
    }
    fs::remove(mark);
  }
}

// Move marks that the other user left beside a list that it may only read are not the list's: an
// insert, which must mark its move, is refused and names them and their owner, and they are neither
// written over nor removed.
TEST_F(SideFilesOfUsers, AnotherUsersMoveMarksAreNeitherUsedNorWritten) {
  test::Write_File("lista", Lines());
  ASSERT_EQ(chmod("lista", 0644), 0);
  const std::string planted(4096, 'x');
  test::Write_File("lista-moves", planted);
  ASSERT_EQ(chown("lista-moves", kOtherUser, kOtherGroup), 0);

  ProgramBuilder insert("inserta");
  Insert_Line(insert, "lista");
  const test::RunResult inserted = installation.Run(insert);
  EXPECT_THAT(inserted.log, HasSubstr("lista-moves is a file of user 65534")) << inserted.log;
  EXPECT_EQ(test::Read_File("lista"), Lines());
  EXPECT_EQ(test::Read_File("lista-moves"), planted);
}

// A journal holds copies of the file's records: it is made with the file's modes, whatever the
// umask, as a reader that opens it before its modes are narrowed keeps reading it.
TEST_F(SideFilesOfUsers, AJournalIsMadeWithItsFilesModes) {
  for (const mode_t mode : {0600, 0640, 0664}) {
    SCOPED_TRACE(fmt::format("{:o}", mode));
    fs::remove("lista-journal");
    test::Write_File("lista", Lines());
    ASSERT_EQ(chmod("lista", mode), 0);
    ProgramBuilder insert("inserta");
    Insert_Line(insert, "lista");
    const mode_t umaskBefore = umask(0);
    const test::RunResult killed =
        installation.Run(insert, {.environment = test::Killed_After_Sync("lista-journal")});
    umask(umaskBefore);
    ASSERT_NE(killed.exitCode, 0) << killed.log;
    struct stat journal {};
    ASSERT_EQ(stat("lista-journal", &journal), 0) << killed.log;
    EXPECT_EQ(journal.st_mode & ALLPERMS, mode) << std::oct << journal.st_mode;
  }
}

bool Stopped(test::RunningProgram& program) {
  siginfo_t info{};
  return waitid(P_PID, program.Handle().Id(), &info, WSTOPPED | WEXITED | WNOWAIT) == 0 &&
         info.si_code == CLD_STOPPED;
}

// The new version of a copy of a private file is private from the moment it is made, before
// anything is written to it: a reader of another user that opens it then would read the copy.
TEST_F(SideFilesOfUsers, ACopysNewVersionIsMadeNoWiderThanItsSource) {
  test::Write_File("privado.txt", "lo que nadie mas lee");
  ASSERT_EQ(chmod("privado.txt", 0600), 0);
  ProgramBuilder program;
  program.Start([&](Code& code) {
    code.Print(Builtin(Fn::SistemaCopiar, {"privado.txt", "copia.txt"}));
  });
  const auto running =
      installation.Start(program, {.environment = test::Stopped_After_Creation(".kiv-")});
  ASSERT_TRUE(Stopped(*running)) << running->Log();
  std::vector<mode_t> made;
  for (const auto& entry : fs::directory_iterator(installation.Directory())) {
    struct stat status {};
    if (entry.path().filename().string().starts_with(".kiv-") &&
        lstat(entry.path().c_str(), &status) == 0)
      made.push_back(status.st_mode & ALLPERMS);
  }
  kill(running->Handle().Id(), SIGCONT);
  const test::RunResult result = running->Finish();
  EXPECT_THAT(result.printed, Contains("0")) << result.log;
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0] & ~mode_t{0600}, 0u) << std::oct << made[0];
  struct stat copy {};
  ASSERT_EQ(stat("copia.txt", &copy), 0);
  EXPECT_EQ(copy.st_mode & ALLPERMS, 0600u) << std::oct << copy.st_mode;
}

// In the folder, which has no sticky bit, another user moves the list aside while a program of this
// user's has it open, and puts a file of its own at the list's name, which this user may not
// change, as the program comes to read: the journal of this user's own insert, cut short, is judged
// by the file that the program has open and would be played into that file alone. The program is
// told that the name leads elsewhere, rather than going round for ever between the two, and the
// journal stays, to be finished once the list is back.
TEST_F(SideFilesOfUsers, AJournalIsJudgedAndPlayedByTheOpenFileAlone) {
  test::Write_File("lista", Lines());
  ASSERT_EQ(chmod("lista", 0644), 0);
  ProgramBuilder insert("inserta");
  Insert_Line(insert, "lista");
  const test::RunResult killed =
      installation.Run(insert, {.environment = test::Killed_After_Sync("lista-journal")});
  ASSERT_NE(killed.exitCode, 0) << killed.log;
  ASSERT_TRUE(fs::exists("lista-journal")) << killed.log;
  // Put back once the program has opened the list, as a journal that another program's insert
  // left meanwhile would stand there.
  fs::rename("lista-journal", "guardado");
  test::Write_File("suya", "lo que el otro guarda\n");
  ASSERT_EQ(chown("suya", kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(chmod("suya", 0600), 0);

  ProgramBuilder reader("lee");
  const FileHandle file = Declare_List(reader, "lista");
  reader.Start([&](Code& code) {
    code.Open(file);
    code.ForEachRecord(file, [&] { code.Print(file["texto"]); });
    code.Close(file);
  });
  const auto running =
      installation.Start(reader, {.environment = test::Stopped_At_Lock("/lista$")});
  ASSERT_TRUE(Stopped(*running)) << running->Log();
  fs::rename("guardado", "lista-journal");
  fs::rename("lista", "lista.aparte");
  fs::rename("suya", "lista");
  kill(running->Handle().Id(), SIGCONT);
  const test::RunResult result = running->Finish(std::chrono::seconds(20));
  fs::rename("lista", "suya");
  fs::rename("lista.aparte", "lista");

  ASSERT_NE(result.exitCode, 128 + SIGKILL) << "the program went round for ever";
  EXPECT_THAT(result.log, HasSubstr("is no longer the file that was opened")) << result.log;
  EXPECT_EQ(test::Read_File("suya"), "lo que el otro guarda\n");
  ASSERT_TRUE(fs::exists("lista-journal")) << "the journal of the list was dropped";
  const test::RunResult read = Read_List();
  EXPECT_THAT(read.printed, Contains(HasSubstr("del otro"))) << read.log;
  EXPECT_FALSE(fs::exists("lista-journal"));
}

}  // namespace
}  // namespace kiv::builder
