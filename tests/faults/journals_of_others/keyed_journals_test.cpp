// Another user of a shared data folder leaves a journal beside a keyed file of this user's: one
// made on a copy of the file and cut short by a kill, so that it would put that user's pages into
// the file, or an empty one made first, so that it would receive this user's pages. Neither is
// played, written or removed, and the line names it and its owner; a journal of a user who may
// write the file, as one of its group, is still played after a kill.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "builder/file_statements.h"
#include "db/isam/page_sums.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr uid_t kOtherUser = 65534;
constexpr std::string_view kOtherNamed = "user 65534";

FileHandle Declare_Accounts(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Decimal("numero", 9), Text("nota", 40)}, Key("numero"));
}

// Gives the first account the note.
void Note(ProgramBuilder& program, std::string_view note) {
  const FileHandle file = Declare_Accounts(program);
  program.Start([&](Code& code) {
    code.Open(file);
    code.Read(file, file.Key().Equal({1}));
    code.Set(file["nota"], std::string(note));
    code.Rewrite(file);
    code.Print("anotado");
    code.Close(file);
  });
}

// Prints every account's note.
void Walk(ProgramBuilder& program) {
  const FileHandle file = Declare_Accounts(program);
  program.Start([&](Code& code) {
    code.Open(file);
    code.ForEachRecord(file, [&] { code.Print(file["nota"]); });
    code.Print("recorrido");
    code.Close(file);
  });
}

// Gives every user the way to the folder, and the folder to write in, as /tmp gives it.
void Share(const fs::path& folder, fs::perms perms) {
  for (fs::path step = folder; step.has_relative_path(); step = step.parent_path())
    fs::permissions(step, fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(folder, perms);
}

void Give(const fs::path& path, uid_t user) { ASSERT_EQ(chown(path.c_str(), user, user), 0); }

bool Stopped(test::RunningProgram& program) {
  siginfo_t info{};
  if (waitid(P_PID, program.Handle().Id(), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) return false;
  return info.si_code == CLD_STOPPED;
}

class KeyedJournalsOfOthers : public testing::Test {
 protected:
  void SetUp() override {
    fs::current_path(installation.Directory());
    Share(installation.Directory(), fs::perms::all | fs::perms::sticky_bit);
    ProgramBuilder maker("hacer");
    const FileHandle made = Declare_Accounts(maker);
    maker.Start([&](Code& code) {
      code.Open(made);
      code.Write(made, {1, "primera"});
      code.Close(made);
    });
    ASSERT_EQ(installation.Run(maker).exitCode, 0);
  }

  // A program of the other user, in `where`.
  test::RunResult Run_As_Other(test::Installation& where, const ProgramBuilder& program,
                               std::vector<std::string> environment = {}) {
    return where.Run(program, {.environment = test::Joined(
                                   environment, test::Own_Folders(kOtherUser, where.Directory())),
                               .user = kOtherUser});
  }

  test::Installation installation;
};

// The other user copies the file, which all may read, into a folder of its own, notes HACKED on the
// copy, and has a second change killed once its journal is whole and synced; then leaves that
// journal beside the user's file. The user's next program only reads.
TEST_F(KeyedJournalsOfOthers, AnotherUsersJournalIsNotRolledBackIntoTheFile) {
  ASSERT_EQ(chmod("cuentas.dat", 0644), 0);
  ASSERT_EQ(chmod("cuentas.idx", 0644), 0);
  test::Installation theirs;
  Share(theirs.Directory(), fs::perms::owner_all);
  Give(theirs.Directory(), kOtherUser);
  for (const char* name : {"cuentas.dat", "cuentas.idx"}) {
    fs::copy_file(name, theirs / name);
    Give(theirs / name, kOtherUser);
  }
  ProgramBuilder hacker("marcar");
  Note(hacker, "HACKED");
  ASSERT_THAT(Run_As_Other(theirs, hacker).printed, Contains("anotado"));
  ProgramBuilder cut("cortar");
  Note(cut, "OTRA");
  const test::RunResult killed =
      Run_As_Other(theirs, cut, test::Killed_After_Syncs("cuentas.dat-journal", 2));
  ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.log;
  const std::string journal = test::Read_File(theirs / "cuentas.dat-journal");
  ASSERT_TRUE(!journal.empty() && journal[0] != '\0') << "no journal that a next open plays";
  test::Write_File("cuentas.dat-journal", journal);
  Give("cuentas.dat-journal", kOtherUser);
  const std::string before = test::Read_File("cuentas.dat");

  ProgramBuilder walker("recorrer");
  Walk(walker);
  const test::RunResult result = installation.Run(walker);

  EXPECT_THAT(result.printed, ElementsAre("primera", "recorrido")) << result.log;
  EXPECT_TRUE(test::Read_File("cuentas.dat") == before) << "the journal was played into the file";
  EXPECT_TRUE(test::Read_File("cuentas.dat-journal") == journal) << "the journal was changed";
  EXPECT_THAT(result.log,
              HasSubstr(fmt::format("cuentas.dat-journal is a file of {}", kOtherNamed)))
      << result.log;
}

// In a folder that every user may write, without the sticky bit, the other user moves the user's
// file aside once the user's program has opened it, and puts a file of its own at the name while
// the program looks for a journal and plays it. The journal is judged by the file that the program
// has open, which that user could not have changed, and is not rolled back into it.
TEST_F(KeyedJournalsOfOthers, AJournalIsJudgedByTheOpenFileNotByWhatStandsAtItsName) {
  Share(installation.Directory(), fs::perms::all);
  ASSERT_EQ(chmod("cuentas.dat", 0644), 0);
  ASSERT_EQ(chmod("cuentas.idx", 0644), 0);
  test::Installation theirs;
  Share(theirs.Directory(), fs::perms::owner_all);
  Give(theirs.Directory(), kOtherUser);
  for (const char* name : {"cuentas.dat", "cuentas.idx"}) {
    fs::copy_file(name, theirs / name);
    Give(theirs / name, kOtherUser);
  }
  ProgramBuilder hacker("marcar");
  Note(hacker, "HACKED");
  ASSERT_THAT(Run_As_Other(theirs, hacker).printed, Contains("anotado"));
  ProgramBuilder cut("cortar");
  Note(cut, "OTRA");
  const test::RunResult killed =
      Run_As_Other(theirs, cut, test::Killed_After_Syncs("cuentas.dat-journal", 2));
  ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.log;
  const std::string journal = test::Read_File(theirs / "cuentas.dat-journal");
  ASSERT_TRUE(!journal.empty() && journal[0] != '\0') << "no journal that a next open plays";
  test::Write_File("cuentas.dat-journal", journal);
  Give("cuentas.dat-journal", kOtherUser);
  // The file of the other user's own, which that user may put at the name.
  fs::copy_file(theirs / "cuentas.dat", "cuentas.dat.suyo");
  Give("cuentas.dat.suyo", kOtherUser);
  const std::string before = test::Read_File("cuentas.dat");

  ProgramBuilder walker("recorrer");
  Walk(walker);
  const auto running =
      installation.Start(walker, {.environment = test::Stopped_At_Lock("/cuentas.dat$")});
  ASSERT_TRUE(Stopped(*running)) << running->Log();
  fs::rename("cuentas.dat", "cuentas.dat.aparte");
  fs::rename("cuentas.dat.suyo", "cuentas.dat");
  kill(running->Handle().Id(), SIGCONT);
  const test::RunResult result = running->Finish(std::chrono::seconds(20));
  fs::rename("cuentas.dat", "cuentas.dat.suyo");
  fs::rename("cuentas.dat.aparte", "cuentas.dat");

  EXPECT_THAT(result.printed, ElementsAre("primera", "recorrido")) << result.log;
  EXPECT_TRUE(test::Read_File("cuentas.dat") == before) << "the journal was played into the file";
  EXPECT_TRUE(test::Read_File("cuentas.dat-journal") == journal) << "the journal was changed";
  EXPECT_THAT(result.log,
              HasSubstr(fmt::format("cuentas.dat-journal is a file of {}", kOtherNamed)))
      << result.log;
}

// A program that holds the file opens it a second time after the other user has moved it aside
// and put a file of their own at its name. A commit of the user's own, killed once the file's new
// pages were synced, left its journal: the first handle, which holds the user's file, plays it,
// though the journal's owner could not have changed the second handle's file. The engine asks
// after a journal by its name, which both files share.
TEST_F(KeyedJournalsOfOthers, EachOfTwoFilesOfOneNameJudgesItsJournalByItself) {
  Share(installation.Directory(), fs::perms::all);
  const std::string whole = test::Read_File("cuentas.dat");
  ProgramBuilder cut("cortar");
  Note(cut, "OTRA");
  const test::RunResult killed =
      installation.Run(cut, {.environment = test::Killed_After_Syncs("/cuentas.dat$", 1)});
  ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.log;
  const std::string journal = test::Read_File("cuentas.dat-journal");
  ASSERT_TRUE(!journal.empty() && journal[0] != '\0') << "no journal that a next open plays";
  ASSERT_TRUE(test::Read_File("cuentas.dat") != whole) << "the cut commit wrote nothing";
  const fs::path path = fs::absolute("cuentas.dat");

  sqlite3* own = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &own, SQLITE_OPEN_READWRITE, isam::Page_Sums_Layer()),
            SQLITE_OK);
  fs::rename("cuentas.dat", "cuentas.dat.aparte");
  fs::copy_file("cuentas.dat.aparte", "cuentas.dat");
  Give("cuentas.dat", kOtherUser);
  ASSERT_EQ(chmod("cuentas.dat", 0644), 0);
  sqlite3* theirs = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &theirs, SQLITE_OPEN_READONLY, isam::Page_Sums_Layer()),
            SQLITE_OK);
  const int read =
      sqlite3_exec(own, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  const std::string played = test::Read_File("cuentas.dat.aparte");
  sqlite3_close(theirs);
  sqlite3_close(own);
  fs::remove("cuentas.dat");
  fs::rename("cuentas.dat.aparte", "cuentas.dat");

  EXPECT_EQ(read, SQLITE_OK) << sqlite3_errstr(read);
  EXPECT_TRUE(played == whole) << "the cut commit was not rolled back";
}

// A journal of a user whom the user database does not know, beside a file whose group may not
// write it and whose other users may: whether that user could have changed the file cannot be
// told, and the file, which may be half of a change cut short, is not read as it stands.
TEST_F(KeyedJournalsOfOthers, AJournalOfAUserWhoseGroupsCannotBeToldRefusesTheFile) {
  constexpr uid_t kUnknownUser = 4242;
  ASSERT_EQ(getpwuid(kUnknownUser), nullptr) << "the test needs a user that nobody knows";
  ASSERT_EQ(chmod("cuentas.idx", 0644), 0);
  test::Installation theirs;
  Share(theirs.Directory(), fs::perms::owner_all);
  Give(theirs.Directory(), kOtherUser);
  for (const char* name : {"cuentas.dat", "cuentas.idx"}) {
    fs::copy_file(name, theirs / name);
    Give(theirs / name, kOtherUser);
  }
  ProgramBuilder cut("cortar");
  Note(cut, "OTRA");
  const test::RunResult killed =
      Run_As_Other(theirs, cut, test::Killed_After_Syncs("cuentas.dat-journal", 2));
  ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.log;
  const std::string journal = test::Read_File(theirs / "cuentas.dat-journal");
  ASSERT_TRUE(!journal.empty() && journal[0] != '\0') << "no journal that a next open plays";
  test::Write_File("cuentas.dat-journal", journal);
  Give("cuentas.dat-journal", kUnknownUser);
  ASSERT_EQ(chmod("cuentas.dat", 0646), 0);
  const std::string before = test::Read_File("cuentas.dat");

  ProgramBuilder walker("recorrer");
  Walk(walker);
  const test::RunResult result = installation.Run(walker);

  EXPECT_THAT(result.printed, Not(Contains("recorrido"))) << result.log;
  EXPECT_TRUE(test::Read_File("cuentas.dat") == before) << "the file was changed";
  EXPECT_TRUE(test::Read_File("cuentas.dat-journal") == journal) << "the journal was changed";
  EXPECT_THAT(result.log, HasSubstr("whose it is cannot be told")) << result.log;
}

// An empty journal that the other user made first, and holds open, would be the one that the
// user's commits write the file's pages into, before they change them.
TEST_F(KeyedJournalsOfOthers, AJournalThatAnotherUserMadeFirstReceivesNoPages) {
  ASSERT_EQ(chmod("cuentas.dat", 0600), 0);
  const int held = open("cuentas.dat-journal", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  ASSERT_GE(held, 0);
  ASSERT_EQ(fchmod(held, 0666), 0);
  ASSERT_EQ(fchown(held, kOtherUser, kOtherUser), 0);

  ProgramBuilder noter("anotar");
  Note(noter, "privada");
  const test::RunResult noted = installation.Run(noter);
  ProgramBuilder walker("recorrer");
  Walk(walker);
  const test::RunResult walked = installation.Run(walker);
  struct stat status {};
  ASSERT_EQ(fstat(held, &status), 0);
  close(held);

  EXPECT_EQ(status.st_size, 0) << "the user's pages went into the other user's journal";
  EXPECT_TRUE(fs::exists("cuentas.dat-journal")) << "another user's file was removed";
  EXPECT_THAT(noted.printed, Not(Contains("anotado"))) << noted.log;
  EXPECT_THAT(noted.log, HasSubstr(fmt::format("cuentas.dat-journal is a file of {}", kOtherNamed)))
      << noted.log;
  // The file opens as it stands.
  EXPECT_THAT(walked.printed, ElementsAre("primera", "recorrido")) << walked.log;
}

// A regular journal at the name when the program looks, and a named pipe there when it opens it:
// the program waits on nothing.
TEST_F(KeyedJournalsOfOthers, APipeSwappedInAtTheJournalsNameStopsNoProgram) {
  // As a commit leaves it: its header emptied, and so never played.
  test::Write_File("cuentas.dat-journal", std::string(512, '\0'));
  ProgramBuilder walker("recorrer");
  Walk(walker);
  const auto running =
      installation.Start(walker, {.environment = test::Stopped_At_Open("cuentas.dat-journal")});
  ASSERT_TRUE(Stopped(*running)) << running->Log();
  fs::remove("cuentas.dat-journal");
  ASSERT_EQ(mkfifo("cuentas.dat-journal", 0666), 0);
  kill(running->Handle().Id(), SIGCONT);
  const test::RunResult result = running->Finish(std::chrono::seconds(20));

  ASSERT_NE(result.exitCode, 128 + SIGKILL) << "the pipe stopped the program";
  EXPECT_THAT(result.log, HasSubstr("cuentas.dat-journal is not a file of its own: a named pipe"))
      << result.log;
  struct stat status {};
  EXPECT_TRUE(lstat("cuentas.dat-journal", &status) == 0 && S_ISFIFO(status.st_mode));
}

// The engine never keeps a write-ahead log beside a keyed file, so a file at that name is
// another's; one of a user who may not write the file neither keeps the user from reading it nor is
// taken up.
TEST_F(KeyedJournalsOfOthers, AnotherUsersWriteAheadLogKeepsNoReaderOut) {
  ASSERT_EQ(chmod("cuentas.dat", 0644), 0);
  test::Write_File("cuentas.dat-wal", std::string(4096, 'x'));
  Give("cuentas.dat-wal", kOtherUser);
  const std::string before = test::Read_File("cuentas.dat");

  ProgramBuilder walker("recorrer");
  Walk(walker);
  const test::RunResult result = installation.Run(walker);

  EXPECT_THAT(result.printed, ElementsAre("primera", "recorrido")) << result.log;
  EXPECT_TRUE(test::Read_File("cuentas.dat") == before);
  EXPECT_TRUE(fs::exists("cuentas.dat-wal")) << "another user's file was removed";
  EXPECT_THAT(result.log, HasSubstr(fmt::format("cuentas.dat-wal is a file of {}", kOtherNamed)))
      << result.log;
}

// Two users of one group may both write the file: a journal that one's program leaves when it is
// killed halfway through writing the file is played by the other's next program.
TEST_F(KeyedJournalsOfOthers, AJournalOfAUserWhoMayWriteTheFileIsPlayedAfterAKill) {
  for (const char* name : {"cuentas.dat", "cuentas.idx"}) {
    ASSERT_EQ(chown(name, 0, kOtherUser), 0);
    ASSERT_EQ(chmod(name, 0660), 0);
  }
  // After both syncs of the journal and the one of the file.
  ProgramBuilder cut("cortar");
  Note(cut, "cortada");
  cut.WriteTo(installation.Directory());
  const std::vector<std::string> environment =
      test::Joined(test::Killed_After_Syncs("cuentas.dat", 3), test::Own_Folders(kOtherUser, "."));
  // Its journal takes the file's modes all the same, so that the group may roll it back.
  const mode_t umaskBefore = umask(077);
  auto running = installation.Start(cut.Name(), {.environment = environment, .user = kOtherUser});
  umask(umaskBefore);
  const test::RunResult killed = running->Finish();
  ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.log;
  struct stat journal {};
  ASSERT_EQ(stat("cuentas.dat-journal", &journal), 0);
  ASSERT_EQ(journal.st_uid, kOtherUser);
  EXPECT_EQ(journal.st_mode & ALLPERMS, 0660u) << std::oct << journal.st_mode;

  ProgramBuilder walker("recorrer");
  Walk(walker);
  const test::RunResult result = installation.Run(walker);

  EXPECT_THAT(result.printed, ElementsAre("primera", "recorrido")) << result.log;
  EXPECT_THAT(result.log, Not(HasSubstr(kOtherNamed))) << result.log;
}

// The user that a second user of the group finds a journal of, in the user database: its own group
// is the file's, but it runs under a group of its own.
constexpr uid_t kMemberOfFileGroup = 4;

// A journal that a user of the file's group makes takes that group, whatever group the user's
// program runs under, or the file's owner could not read it to roll it back after a kill; and the
// owner, whom the sticky folder does not let remove it, finishes the roll back all the same.
TEST_F(KeyedJournalsOfOthers, AJournalOfTheFilesGroupIsPlayedByTheFilesOwner) {
  for (const char* name : {"cuentas.dat", "cuentas.idx"}) {
    ASSERT_EQ(chown(name, kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chmod(name, 0660), 0);
  }
  ProgramBuilder cut("cortar");
  Note(cut, "cortada");
  cut.WriteTo(installation.Directory());
  auto running = installation.Start(
      cut.Name(), {.environment = test::Joined(test::Killed_After_Syncs("cuentas.dat", 3),
                                               test::Own_Folders(kMemberOfFileGroup, ".")),
                   .user = kMemberOfFileGroup,
                   .alsoInGroup = kOtherUser});
  const test::RunResult killed = running->Finish();
  ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.log;
  struct stat journal {};
  ASSERT_EQ(stat("cuentas.dat-journal", &journal), 0);
  EXPECT_EQ(journal.st_gid, kOtherUser);

  ProgramBuilder walker("recorrer");
  Walk(walker);
  const test::RunResult result = Run_As_Other(installation, walker);

  EXPECT_THAT(result.printed, ElementsAre("primera", "recorrido")) << result.log;
  // Which the sticky folder lets only its maker remove: emptied, it is played no more.
  EXPECT_EQ(fs::file_size("cuentas.dat-journal"), 0u);
}

}  // namespace
}  // namespace kiv::builder
